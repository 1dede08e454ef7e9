// DELETE: removing a file from the current target.
#pragma once

#include <cstddef>
#include <string>

#include "engine/command.h"
#include "engine/fields.h"
#include "vars/var_table.h"

namespace dosinst {

constexpr std::size_t DELETE_NAME_MAX = 19;  // the file name, directory part included

// The file name of a DELETE line.
ParsedLine<std::string> parse_delete_fields(const char* parameters);

Outcome handle_delete(Dos& dos, const VarTable& vars, const char* parameters, long line);

}  // namespace dosinst
