// dosinst-check: reads an installation set's scripts without running them
// and reports every problem a run would meet, in the GNU style.
#include <cstdio>
#include <string>
#include <vector>

#include "cli.h"
#include "display/identify.h"
#include "engine/interpreter.h"
#include "escaped.h"
#include "machine_config.h"
#include "platform/console.h"
#include "platform/dos_path.h"
#include "platform/host/host_dos.h"
#include "platform/host/host_files.h"
#include "platform/pc/simulated_pc.h"
#include "tools/check/answers_template.h"
#include "tools/check/set_check.h"
#include "transfer/disk_label.h"
#include "version.h"

namespace {

using namespace dosinst;

constexpr int EXIT_CLEAN = 0;
constexpr int EXIT_ERRORS = 1;

const char* const CHECK_USAGE =
    "Usage: dosinst-check [--disk [LABEL=]PATH]... [--set PATH] [--drive L:=DIR]... [--video PROFILE] "
    "[SCRIPT]\n"
    "Reads the script of a DOS distribution set without running it, follows\n"
    "CONTINUE from disk to disk, and reports each problem as FILE:LINE: error:\n"
    "TEXT or FILE:LINE: warning: TEXT, then a summary line.\n"
    "\n"
    "  -k, --disk [LABEL=]PATH  a distribution disk, as for dosinst (repeatable,\n"
    "                           in set order; the first is in the drive at start)\n"
    "      --set PATH           the folder or archive that holds the whole set\n"
    "  -d, --drive L:=DIR       DOS drive L is the host directory DIR (repeatable)\n"
    "      --video PROFILE      the display hardware (default vga), for DRIVER\n"
    "      --answers-template   print an answers file for the set's questions\n"
    "                           (dosinst --answers) in place of the report\n"
    "  -h, --help               this help\n"
    "  -V, --version            the version\n"
    "\n"
    "dosinst's --disk-drive, --env and --host-env describe the machine here too.\n"
    "SCRIPT: the first script (default: install.txt of the first disk).\n"
    "Exit status: 0 no error, 1 an error, 64 bad command line.\n";

// The host directory part of `path` ("." when it has none) and its last
// component.
void split_host_path(const std::string& path, std::string& dir, std::string& name) {
  const auto slash = path.find_last_of('/');
  dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  name = slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string joined(const std::string& dir, const std::string& dos_name) {
  std::string name = dos_name;
  for (char& c : name)
    if (c == '\\') c = '/';
  if (dir == ".") return name;
  return dir + (dir.back() == '/' ? "" : "/") + name;
}

// The checker's machine shows nothing and is answered nothing: no
// question of a run is ever asked.
class SilentConsole : public Console {
 public:
  void write(const char*, std::size_t) override {}
  void flush() override {}
  bool read_line(std::string& line) override {
    line.clear();
    return false;
  }
  void discard() override {}
  int read_key() override { return KEY_NONE; }
};

int unreadable(const std::string& shown) {
  std::printf("%s: error: the script cannot be read\n", shown.c_str());
  std::printf("1 error, 0 warnings in 0 scripts\n");
  return EXIT_ERRORS;
}

int usage_error(const std::string& error) {
  std::fprintf(stderr, "dosinst-check: %s\nTry 'dosinst-check --help'.\n", error.c_str());
  return EXIT_USAGE;
}

}  // namespace

int main(int argc, char** argv) try {
  // --answers-template is the checker's own option; the rest are dosinst's.
  bool answers_template_wanted = false;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::string(argv[i]) == "--") {
      args.insert(args.end(), argv + i, argv + argc);
      break;
    }
    if (i > 0 && std::string(argv[i]) == "--answers-template") answers_template_wanted = true;
    else args.push_back(argv[i]);
  }
  argc = static_cast<int>(args.size());
  args.push_back(nullptr);
  argv = args.data();

  CommandLine options;
  std::string error;
  if (!parse_command_line(argc, argv, Tool::check, options, error)) return usage_error(error);
  if (options.help) {
    std::fputs(CHECK_USAGE, stdout);
    return 0;
  }
  if (options.version) {
    std::printf("dosinst-check %s\n%s", DOSINST_VERSION, COPYRIGHT_TEXT);
    return 0;
  }
  if (options.video_list) {
    for (const auto& profile : video_profiles()) std::printf("%s\n", profile.name.c_str());
    return 0;
  }
  if (options.operands.size() > 1) return usage_error("more than one script: '" + options.operands[1] + "'");

  CheckSetup setup;
  HostConfig machine = machine_config(options);
  setup.disks_given = !machine.disks.empty() || !machine.set.empty();
  setup.drives_given = !machine.drives.empty();
  const std::vector<HostDisk> disks = machine.disks;  // as given, for the names shown

  // The first script: SCRIPT, or install.txt of the first disk. Without
  // disks, the directory of SCRIPT holds the scripts CONTINUE names.
  std::string script_dir, script_name = START_SCRIPT, first_shown;
  if (!options.operands.empty()) {
    split_host_path(options.operands[0], script_dir, script_name);
    first_shown = options.operands[0];
    if (host_kind(script_dir) != HostKind::directory) return unreadable(first_shown);
    if (!setup.disks_given) machine.disks.push_back(HostDisk{false, "", script_dir});
  } else if (disks.empty()) {
    first_shown = joined(".", START_SCRIPT);
  } else {
    first_shown = joined(disks[0].dir, START_SCRIPT);
  }
  SilentConsole console;
  auto dos = HostDos::create(machine, console, error);
  if (!dos) return usage_error(error);
  // The first disk of a set found at --set: named as the set names it.
  if (options.operands.empty() && disks.empty() && !dos->disk_names().empty() && !machine.set.empty())
    first_shown = joined(dos->disk_names()[0], START_SCRIPT);
  std::unique_ptr<HostDos> script_dos;
  Dos* first_dos = dos.get();
  if (!options.operands.empty() && setup.disks_given) {
    HostConfig where;
    where.disks.push_back(HostDisk{false, "", script_dir});
    script_dos = HostDos::create(where, console, error);
    if (!script_dos) return usage_error(error);
    first_dos = script_dos.get();
  }
  LineTable first;
  if (!load_script(*first_dos, script_name.c_str(), first)) return unreadable(first_shown);

  SimulatedPc hardware(*find_video_profile(options.video));
  setup.monitor_row = detect_monitor(hardware);
  // Each disk's label as the label search finds it, a label read from an
  // image included, and the name it is shown by.
  std::vector<std::string> labels, names;
  if (!machine.set.empty()) {
    // The set's disks, each put into the drive in turn.
    names = dos->disk_names();
    for (std::size_t i = 0; i < dos->disk_count(); ++i) {
      dos->insert_disk(i);
      labels.push_back(disk_label(*dos));
    }
    dos->insert_disk(0);
  }
  for (const HostDisk& disk : disks) {
    HostConfig alone;
    alone.disks.push_back(disk);
    const auto one = HostDos::create(alone, console, error);
    labels.push_back(one ? disk_label(*one) : std::string());
    names.push_back(disk.dir);
  }
  setup.shown_name = [&](const std::string& label, const std::string& dos_name) {
    if (!setup.disks_given) return joined(script_dir, dos_name);
    for (std::size_t i = 0; i < names.size(); ++i)
      if (labels[i] == dos_upper(label)) return joined(names[i], dos_name);
    return dos_name;
  };

  const CheckResult result = check_set(*dos, setup, first, script_name, first_shown);
  const int errors = result.errors();
  const int warnings = result.warnings();
  if (answers_template_wanted) {
    // The template on standard output; the errors, which a run would meet
    // whatever its answers, on standard error.
    std::fputs(answers_template(result, setup.monitor_row).c_str(), stdout);
    if (errors == 0) return EXIT_CLEAN;
    for (const Finding& finding : result.findings)
      if (finding.error) std::fprintf(stderr, "%s\n", format_finding(finding).c_str());
    return EXIT_ERRORS;
  }
  for (const Finding& finding : result.findings) std::printf("%s\n", format_finding(finding).c_str());
  std::printf("%d error%s, %d warning%s in %d script%s\n", errors, errors == 1 ? "" : "s", warnings,
              warnings == 1 ? "" : "s", result.scripts, result.scripts == 1 ? "" : "s");
  return errors > 0 ? EXIT_ERRORS : EXIT_CLEAN;
} catch (...) {
  return dosinst::report_escaped("dosinst-check");
}
