// DELETE: removing a file from the current target.
#pragma once

#include <cstddef>

#include "engine/run_state.h"

namespace dosinst {

constexpr std::size_t DELETE_NAME_MAX = 19;  // the file name, directory part included

Outcome handle_delete(RunState& run, const char* parameters, long line);

}  // namespace dosinst
