// EXECUTE and RUN: starting programs during the installation.
#pragma once

#include <cstddef>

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

Outcome handle_execute(Dos& dos, const VarTable& vars, const char* parameters, long line);
Outcome handle_run(Dos& dos, const VarTable& vars, const char* parameters, long line);

}  // namespace dosinst
