// DELETE: removing a file from the current target.
#pragma once

#include <cstddef>

#include "engine/command.h"
#include "vars/var_table.h"

namespace dosinst {

constexpr std::size_t DELETE_NAME_MAX = 19;  // the file name, directory part included

Outcome handle_delete(Dos& dos, const VarTable& vars, const char* parameters, long line);

}  // namespace dosinst
