#include "display/driver.h"

#include "engine/commands.h"

namespace dosinst {

Outcome handle_driver(RunState& run, const char*, long line) { return command_not_built(run, line); }

}  // namespace dosinst
