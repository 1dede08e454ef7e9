// SET, SET_PATH and DIR, and the free-space test.
#pragma once

#include <cstdint>

#include "engine/run_state.h"

namespace dosinst {

Outcome handle_set(RunState& run, const char* parameters, int kind, long line);
Outcome handle_dir(RunState& run, const char* parameters, long line);

}  // namespace dosinst
