// DELETE: removing a file from the current target.
#pragma once

#include "engine/run_state.h"

namespace dosinst {

Outcome handle_delete(RunState& run, const char* parameters, long line);

}  // namespace dosinst
