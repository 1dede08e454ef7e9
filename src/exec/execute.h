// EXECUTE and RUN: starting programs during the installation.
#pragma once

#include <cstddef>

#include "engine/command.h"
#include "vars/var_table.h"

namespace dosinst {

// Widths of the fields of an EXECUTE or RUN line, in characters.
constexpr std::size_t EXEC_LABEL_MAX = 99;
constexpr std::size_t PROGRAM_WORD_MAX = 19;
constexpr std::size_t ARGUMENT_TEXT_MAX = 255;
constexpr std::size_t PROGRAM_PATH_MAX = 99;
constexpr std::size_t COMMAND_LINE_MAX = 255;

// The argument vector: the program path, the arguments, the null end.
constexpr int ARGUMENT_VECTOR_SIZE = 12;
constexpr int MAX_ARGUMENTS = ARGUMENT_VECTOR_SIZE - 2;

Outcome handle_execute(Dos& dos, const VarTable& vars, const char* parameters, long line);
Outcome handle_run(Dos& dos, const VarTable& vars, const char* parameters, long line);

// Where the copies of the arguments come from: null when no memory can be
// had. std::malloc unless replaced (the tests stage an exhausted heap).
// Copies are given back with std::free.
using argument_allocator = void* (*)(std::size_t size);
extern argument_allocator argument_alloc;

}  // namespace dosinst
