// EXECUTE and RUN: starting programs during the installation.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "engine/command.h"
#include "platform/dos.h"
#include "vars/var_table.h"

namespace dosinst {

// Widths of the fields of an EXECUTE or RUN line, in characters.
constexpr std::size_t EXEC_LABEL_MAX = 99;
constexpr std::size_t PROGRAM_WORD_MAX = 19;
constexpr std::size_t ARGUMENT_TEXT_MAX = 255;
constexpr std::size_t PROGRAM_PATH_MAX = 99;
constexpr std::size_t COMMAND_LINE_MAX = 255;
constexpr std::size_t MAX_ARGUMENTS = 10;

// An EXECUTE or RUN line as read: the disk label, and the argument vector
// with the program path first, "@" and "#" words expanded.
struct ExecFields {
  std::string label;
  std::string program_word;  // as written
  std::vector<std::string> argv;
  bool at_word = false;  // the program or an argument begins with "@"
};
struct ParsedExec {
  ExecFields fields;
  std::string refusal;                      // the parameters are not valid: why
  std::optional<std::string> missing_name;  // a "#" word names no variable: the name, upper-cased
  bool ok() const { return refusal.empty() && !missing_name; }
};

// The field checks of EXECUTE, and with `command_line` of RUN, whose
// command line must fit too. "@" and "#" words are expanded with `vars`.
// Throws std::bad_alloc when memory runs out.
ParsedExec parse_exec_fields(const VarTable& vars, const char* parameters, bool command_line);

Outcome handle_execute(Dos& dos, const VarTable& vars, const char* parameters, long line);
Outcome handle_run(Dos& dos, const VarTable& vars, const char* parameters, long line);

}  // namespace dosinst
