// EXECUTE and RUN: starting programs during the installation.
#pragma once

#include "engine/run_state.h"

namespace dosinst {

Outcome handle_execute(RunState& run, const char* parameters, long line);
Outcome handle_run(RunState& run, const char* parameters, long line);

}  // namespace dosinst
