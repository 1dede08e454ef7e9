#include "transfer/scopy.h"

#include "engine/commands.h"

namespace dosinst {

Outcome handle_scopy(RunState& run, const char*, long line) { return command_not_built(run, line); }

}  // namespace dosinst
