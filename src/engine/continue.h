// CONTINUE: chaining to the next script file on another disk.
#pragma once

#include "engine/run_state.h"

namespace dosinst {

constexpr std::size_t SCRIPT_NAME_MAX = 99;

Outcome handle_continue(RunState& run, const char* parameters, long line);

}  // namespace dosinst
