// CONTINUE: chaining to the next script file on another disk.
#pragma once

#include <string>

#include "engine/command.h"
#include "engine/fields.h"
#include "engine/script_cursor.h"

namespace dosinst {

constexpr std::size_t SCRIPT_NAME_MAX = 99;

struct ContinueFields {
  std::string label;
  std::string script_name;
};
ParsedLine<ContinueFields> parse_continue_fields(const char* parameters);

// Puts the named script in the place of the running one.
Outcome handle_continue(Dos& dos, ScriptCursor& script, const char* parameters, long line);

}  // namespace dosinst
