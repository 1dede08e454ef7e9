#include "transfer/copy.h"

#include "engine/commands.h"

namespace dosinst {

Outcome handle_copy(RunState& run, const char*, long line) { return command_not_built(run, line); }
Outcome handle_xcopy(RunState& run, const char*, long line) { return command_not_built(run, line); }

}  // namespace dosinst
