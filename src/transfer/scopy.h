// SCOPY: unpacking run-length packed files into the current target.
#pragma once

#include "engine/run_state.h"

namespace dosinst {

Outcome handle_scopy(RunState& run, const char* parameters, long line);

}  // namespace dosinst
