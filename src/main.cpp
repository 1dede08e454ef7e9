// dosinst: carries out a DOS installation script on the host.
#include <cstdio>

#include "cli.h"
#include "engine/at_defaults.h"
#include "engine/interpreter.h"
#include "platform/dosbox/dosbox_find.h"
#include "platform/host/host_dos.h"
#include "platform/pc/simulated_pc.h"
#include "version.h"

int main(int argc, char** argv) {
  using namespace dosinst;
  CommandLine options;
  std::string error;
  if (!parse_command_line(argc, argv, options, error)) {
    std::fprintf(stderr, "dosinst: %s\n", error.c_str());
    return EXIT_USAGE;
  }
  if (options.help) {
    std::fputs(USAGE_TEXT, stdout);
    return 0;
  }
  if (options.version) {
    std::printf("dosinst %s\n%s\n%s", DOSINST_VERSION, dosbox_version_line().c_str(), COPYRIGHT_TEXT);
    return 0;
  }
  if (options.video_list) {
    for (const auto& profile : video_profiles()) std::printf("%s\n", profile.name.c_str());
    return 0;
  }
  auto dos = HostDos::create(options.machine, error);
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
  return run_installation(run);
}
