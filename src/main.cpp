// dosinst: carries out a DOS installation script on the host.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli.h"
#include "engine/at_defaults.h"
#include "engine/interpreter.h"
#include "platform/dosbox/dosbox_find.h"
#include "platform/host/host_console.h"
#include "platform/host/host_dos.h"
#include "platform/pc/simulated_pc.h"
#include "version.h"

namespace {

// The status of a run that printed through stdio alone (the help, the
// version): a failed write is reported and makes it 2.
int stdio_status() {
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return 0;
  std::fprintf(stderr, "dosinst: cannot write standard output: %s\n", std::strerror(errno));
  return dosinst::EXIT_OUTPUT_ERROR;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace dosinst;
  if (!open_standard_streams()) {
    std::fprintf(stderr, "dosinst: cannot open /dev/null in place of a closed standard stream\n");
    return EXIT_OUTPUT_ERROR;
  }
  CommandLine options;
  std::string error;
  if (!parse_command_line(argc, argv, options, error)) {
    std::fprintf(stderr, "dosinst: %s\n", error.c_str());
    return EXIT_USAGE;
  }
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
  HostConsole console;
  auto dos = HostDos::create(options.machine, console, error);
  if (!dos) {
    std::fprintf(stderr, "dosinst: %s\n", error.c_str());
    return EXIT_USAGE;
  }
  if (options.operands.empty()) {
    LineTable script;
    if (load_script(*dos, START_SCRIPT, script) && uses_at_defaults(script))
      std::fputs(AT_DEFAULTS_HINT, stderr);
  }
  SimulatedPc hardware(*find_video_profile(options.video));
  RunState run(*dos, hardware, options.operands.empty() ? std::string() : options.operands[0]);
  return console.finish(run_installation(run));
}
