#include "engine/interpreter.h"

#include "display/monitor.h"
#include "engine/command_table.h"
#include "engine/proposals.h"
#include "platform/streams/output.h"

namespace dosinst {

int run_installation(RunState& run) {
  return run_loaded_installation(run, run.script.restart(run.dos, START_SCRIPT));
}

int run_loaded_installation(RunState& run, bool loaded) {
  if (!loaded) {
    say(run.dos, "\n    File <%s> open error (read)\n", START_SCRIPT);
    return EXIT_STOPPED;
  }
  if (!choose_monitor(run.dos, run.hardware, run.display)) return EXIT_USER;
  say(run.dos, "\n  Monitor: %s\n\n", monitor_display_name(run.display.monitor_index));

  while (const ScriptLine* line = run.script.next_line()) {
    std::string parameters;
    const CommandEntry* command = lookup_command(line->text, parameters);
    if (command == nullptr) {
      say(run.dos, "\n    Line %ld : undefinite command\n", run.script.line_number());
      continue;
    }
    switch (command->handler(run, parameters.c_str(), run.script.line_number())) {
      case Outcome::go_on: break;
      case Outcome::stop: return EXIT_STOPPED;
      case Outcome::exit_user: return EXIT_USER;
    }
  }
  const bool proposals_written = write_config_proposals(run.dos, run.vars, run.display);
  say(run.dos, "\n\n\n       Instalation complete\n");
  return proposals_written ? EXIT_COMPLETE : EXIT_STOPPED;
}

}  // namespace dosinst
