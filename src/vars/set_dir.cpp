#include "engine/commands.h"
#include "vars/vars.h"

namespace dosinst {

Outcome handle_set(RunState& run, const char*, int, long line) { return command_not_built(run, line); }
Outcome handle_dir(RunState& run, const char*, long line) { return command_not_built(run, line); }

}  // namespace dosinst
