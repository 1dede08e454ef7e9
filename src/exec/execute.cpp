#include "exec/execute.h"

#include "engine/commands.h"

namespace dosinst {

Outcome handle_execute(RunState& run, const char*, long line) { return command_not_built(run, line); }
Outcome handle_run(RunState& run, const char*, long line) { return command_not_built(run, line); }

}  // namespace dosinst
