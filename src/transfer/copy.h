// The copy engine, and COPY and XCOPY.
#pragma once

#include "engine/run_state.h"

namespace dosinst {

Outcome handle_copy(RunState& run, const char* parameters, long line);
Outcome handle_xcopy(RunState& run, const char* parameters, long line);

}  // namespace dosinst
