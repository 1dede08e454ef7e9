// DRIVER: installing the screen driver of the chosen monitor.
#pragma once

#include "engine/run_state.h"

namespace dosinst {

Outcome handle_driver(RunState& run, const char* parameters, long line);

}  // namespace dosinst
