#include "transfer/delete.h"

#include "engine/commands.h"

namespace dosinst {

Outcome handle_delete(RunState& run, const char*, long line) { return command_not_built(run, line); }

}  // namespace dosinst
