// dosinst: carries out a DOS installation script on the host.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>

#include "cli.h"
#include "dosbox_conf.h"
#include "engine/at_defaults.h"
#include "engine/interpreter.h"
#include "escaped.h"
#include "machine_config.h"
#include "platform/archive/set_source.h"
#include "platform/console/answers_console.h"
#include "platform/dosbox/dosbox_find.h"
#include "platform/drives/drive_local.h"
#include "platform/host/host_console.h"
#include "platform/host/host_dos.h"
#include "platform/host/host_files.h"
#include "platform/host/log_events.h"
#include "platform/host/log_home.h"
#include "platform/host/log_placement.h"
#include "platform/host/logging_dos.h"
#include "platform/host/progress_dos.h"
#include "platform/host/run_log.h"
#include "platform/host/undo.h"
#include "platform/log/digest_calls.h"
#include "platform/pc/simulated_pc.h"
#include "platform/screen/program_screen.h"
#include "platform/streams/output.h"
#include "version.h"

namespace {

// The status of a run that printed through stdio alone (the help, the
// version): a failed write is reported and makes it 2.
int stdio_status() {
  // Output to stdout may still sit in the buffer, so a full disk can show up only at the flush;
  // ferror catches a write that failed earlier.
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return 0;
  std::fprintf(stderr, "dosinst: cannot write standard output: %s\n", std::strerror(errno));
  return dosinst::EXIT_OUTPUT_ERROR;
}

// A run that writes or undoes a log takes digests: their module is loaded
// before anything happens, so that the run cannot stop half way for want of
// it.
bool digests_ready() {
  std::string why;
  if (dosinst::digest_calls(why) != nullptr) return true;
  std::fprintf(stderr, "dosinst: the log's digests cannot be taken: %s\n", why.c_str());
  return false;
}

}  // namespace

// The function try block covers the whole body: locals are already destroyed when the handler
// runs, so it can use none of them.
int main(int argc, char** argv) try {
  using namespace dosinst;
  // Comes before anything else is opened: a new file takes the lowest free descriptor, so with a
  // standard stream closed it could become stdin, stdout or stderr and receive the messages.
  if (!open_standard_streams()) {
    std::fprintf(stderr, "dosinst: cannot open /dev/null in place of a closed standard stream\n");
    return EXIT_OUTPUT_ERROR;
  }
  CommandLine options;
  std::string error;
  if (!parse_command_line(argc, argv, options, error)) {
    std::fprintf(stderr, "dosinst: %s\nTry 'dosinst --help'.\n", error.c_str());
    return EXIT_USAGE;
  }
  HostConfig machine_setup = machine_config(options);
  if (options.help) {
    std::fputs(USAGE_TEXT, stdout);
    return stdio_status();
  }
  if (options.version) {
    std::printf("dosinst %s\n%s\n%s", DOSINST_VERSION, dosbox_version_line().c_str(), COPYRIGHT_TEXT);
    return stdio_status();
  }
  if (options.video_list) {
    for (const auto& profile : video_profiles()) std::printf("%s\n", profile.name.c_str());
    return stdio_status();
  }
  if (options.list) {
    FoundSet set;
    if (!find_set_at(options.set, ArchiveLimits(), set, error)) {
      std::fprintf(stderr, "dosinst: set %s\n", shown(error).c_str());
      return EXIT_USAGE;
    }
    for (const std::string& line : set_listing(set)) std::printf("%s\n", line.c_str());
    return stdio_status();
  }
  if (options.undo) {
    // Only undoing a named log needs the digests; listing the recorded installations goes ahead
    // without them.
    if (!options.undo_file.empty() && !digests_ready()) return EXIT_USAGE;
    const int undone = options.undo_file.empty() ? list_recorded_installations(log_home())
                                                 : undo_installation(options.undo_file);
    // A failed write to stdout outranks the result of the undo, so the undo's own status is
    // returned only when its report got out.
    const int written = stdio_status();
    return written != 0 ? written : undone;
  }
  // Without --log the run is recorded among the installations of the user's
  // state folder, so that every installation can be taken back.
  const std::string home = options.log_file.empty() && !options.no_log ? log_home() : std::string();
  // Empty with --log or --no-log, and also when log_home() gives no folder; in that last case the
  // run goes on without a log.
  const bool default_log = !home.empty();
  if ((default_log || !options.log_file.empty()) && !digests_ready()) return EXIT_USAGE;
  Answers answers;
  if (!options.answers_file.empty() && !load_answers(options.answers_file, answers, error)) {
    std::fprintf(stderr, "dosinst: %s\n", error.c_str());
    return EXIT_USAGE;
  }
  ProgramScreenSettings screen_settings;
  parse_screen_place(options.programs_screen, screen_settings.place);
  // The option times 1000 gives milliseconds, so 5 becomes 5000; the L suffix makes the product a
  // long.
  screen_settings.idle_ms = options.program_idle * 1000L;
  screen_settings.unattended = options.unattended;
  ProgramScreen program_screen(screen_settings, answers.screen);
  // The configuration holds a bare pointer to a local. program_screen is declared before dos and
  // so is destroyed after it; keep that order. The pointer must also be set before HostDos::create
  // receives the configuration.
  machine_setup.dosbox.screen = &program_screen;
  HostConsole host_console;
  AnswersConsole console(host_console, answers, !options.unattended);
  auto dos = HostDos::create(machine_setup, console, error);
  if (!dos) {
    std::fprintf(stderr, "dosinst: %s\n", error.c_str());
    return EXIT_USAGE;
  }
  // Asked before the log is created and the script runs, so that an impossible request ends the
  // run while nothing is installed yet.
  if (!options.dosbox_conf_file.empty() &&
      !dosbox_conf_possible(*dos, machine_setup, options.dosbox_conf_file, error)) {
    std::fprintf(stderr, "dosinst: %s\n", error.c_str());
    return EXIT_USAGE;
  }
  // The console is needed to create dos, so its disk finder can only be supplied afterwards. The
  // lambda holds dos by reference and must not be called once dos is gone.
  console.set_disk_finder([&dos](const std::string& label) { return dos->has_disk(label.c_str()); });
  RunLog log;
  std::unique_ptr<LocalDrive> kept;  // the folder of kept files, beside the log
  if (default_log) {
    if (!make_log_home(home, error)) {
      std::fprintf(stderr, "dosinst: %s\n", error.c_str());
      return EXIT_USAGE;
    }
    const long long now = static_cast<long long>(std::time(nullptr));
    // Tries up to 100 names for the same time, numbered 0 to 99, until one can be created. Each
    // candidate is checked against the drives first, and one that fails the check ends the run
    // instead of moving to the next. If no attempt succeeds, the test of log.active() below
    // reports the last error.
    for (int attempt = 0; attempt < 100 && !log.active(); ++attempt) {
      options.log_file = log_name(home, machine_setup, now, attempt);
      if (!log_outside_drives(options.log_file, machine_setup, error)) {
        std::fprintf(stderr, "dosinst: %s (--log FILE puts it elsewhere, --no-log runs without it)\n",
                     error.c_str());
        return EXIT_USAGE;
      }
      log.create(options.log_file, error);
    }
  } else if (!options.log_file.empty()) {
    if (!log_outside_drives(options.log_file, machine_setup, error)) {
      std::fprintf(stderr, "dosinst: %s\n", error.c_str());
      return EXIT_USAGE;
    }
    log.create(options.log_file, error);
  }
  // Shared by both kinds of log, since the loop above has stored its chosen name in
  // options.log_file. The folder of kept files is opened only when the log is active, and the
  // start event is written before the script runs.
  if (!options.log_file.empty()) {
    if (!log.active() || (kept = LocalDrive::open(log.kept_dir(), error)) == nullptr) {
      std::fprintf(stderr, "dosinst: %s\n", error.c_str());
      return EXIT_USAGE;
    }
    if (!log.write(start_event(argc, argv, machine_setup, *dos))) {
      std::fprintf(stderr, "dosinst: cannot write the log '%s'\n", options.log_file.c_str());
      return EXIT_USAGE;
    }
  }
  // The layers are built from the inside out: HostDos, then LoggingDos when there is a log, then
  // ProgressDos when the output is a terminal. Each is a local declared after the one it wraps, so
  // the wrappers are destroyed first. From here on the run must use `machine`; calls made on dos
  // directly would bypass the log.
  std::optional<LoggingDos> logging;
  if (log.active()) logging.emplace(*dos, *kept, log);
  Dos& recorded = logging ? static_cast<Dos&>(*logging) : *dos;
  ProgressDos progress(recorded, console);
  Dos& machine = host_console.output_is_terminal() ? static_cast<Dos&>(progress) : recorded;
  // The innermost object is told of the outermost, so this has to wait until the layers have been
  // chosen.
  dos->set_installation_dos(machine);
  // The pointer is dereferenced without a test: options.video must name a known profile by now.
  SimulatedPc hardware(*find_video_profile(options.video));
  RunState run(machine, hardware, options.operands.empty() ? std::string() : options.operands[0]);
  // The script is read once: the hint looks at the lines that then run.
  const bool loaded = run.script.restart(machine, START_SCRIPT);
  if (loaded && options.operands.empty() && uses_at_defaults(run.script.table()))
    std::fputs(AT_DEFAULTS_HINT, stderr);
  // The order of the closing steps matters: unused answers and typed answers can be told only
  // after the run, and the later steps may still change the status.
  int status = host_console.finish(run_loaded_installation(run, loaded));
  console.report_unused();
  if (!options.save_answers_file.empty() &&
      !write_host_file(options.save_answers_file,
                       saved_answers_text(answers, console.typed(), program_screen.given()))) {
    std::fprintf(stderr, "dosinst: cannot write the answers '%s'\n", options.save_answers_file.c_str());
    // A failure here only downgrades a complete run; a status that already tells of another
    // problem is kept.
    if (status == EXIT_COMPLETE) status = EXIT_STOPPED;
  }
  // Takes the status so far and returns the one to go on with, before the end event, so that the
  // log records the result of this step too.
  if (!options.dosbox_conf_file.empty())
    status = write_dosbox_conf(*dos, run, machine_setup, options.dosbox_conf_file, status);
  if (log.active() && !log.write(end_event(status))) {
    // A log that lacks lines cannot take the installation back whole.
    std::fprintf(stderr, "dosinst: cannot write the log '%s'; it ends at its last whole line\n",
                 options.log_file.c_str());
    if (status == EXIT_COMPLETE) status = EXIT_STOPPED;
  }
  // Only for a log whose name the user did not choose and may not know; after a complete run
  // nothing is printed.
  if (default_log && status != EXIT_COMPLETE)
    std::fprintf(stderr, "dosinst: to take back what was done: dosinst --undo %s\n",
                 shell_quoted(options.log_file).c_str());
  return status;
} catch (...) {
  return dosinst::report_escaped("dosinst");
}
