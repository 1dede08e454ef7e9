/*
 * Drives one installation over a shared RunState: the start script is loaded, the monitor chosen,
 * the lines run, and the proposals written last, from the variables and display choice the run
 * leaves behind. Handlers get the same state, so one that moves the cursor decides which line the
 * loop takes next.
 */
#include "engine/interpreter.h"

#include <new>
#include <string>

#include "display/monitor.h"
#include "engine/command_table.h"
#include "engine/proposals.h"
#include "platform/streams/output.h"
#include "transfer/copy_engine.h"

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

  const int status = run_script_lines(run);
  // A run that was stopped or ended by the user writes no proposals.
  if (status != EXIT_COMPLETE) return status;
  const bool proposals_written = write_config_proposals(run.dos, run.vars, run.display);
  say(run.dos, "\n\n\n       Instalation complete\n");
  return proposals_written ? EXIT_COMPLETE : EXIT_STOPPED;
}

int run_script_lines(RunState& run) {
  while (const ScriptLine* line = run.script.next_line()) {
    // Taken first: a CONTINUE puts another script in the cursor.
    const long number = run.script.line_number();
    try {
      const char* parameters = nullptr;
      const CommandEntry* command = lookup_stored_command(line->text, parameters);
      if (command == nullptr) {
        say(run.dos, "\n    Line %ld : undefinite command\n", number);
        // An unknown command does not affect the exit status.
        continue;
      }
      // The line's text lies in the script's table, which restart() frees, so a handler must
      // finish with it before loading another script.
      switch (command->handler(run, parameters, number)) {
        case Outcome::go_on: break;
        case Outcome::stop: return EXIT_STOPPED;
        case Outcome::exit_user: return EXIT_USER;
      }
    } catch (const std::bad_alloc&) {
      // Memory can run out in the middle of a copy.
      close_destination(run.dos, run.copy);
      say(run.dos, "\n    Line %ld : not enough memory\n", number);
      return EXIT_STOPPED;
    }
  }
  return EXIT_COMPLETE;
}

}  // namespace dosinst
