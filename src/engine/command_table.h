// The script commands: one table row each, keyword and handler.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "engine/command.h"
#include "engine/run_state.h"

namespace dosinst {

constexpr std::size_t KEYWORD_MAX = 15;

// Each command's identity, in the order of the table: what a tool that
// treats every command its own way switches on (the compiler then names a
// command it misses). The keywords are in the table alone.
enum class CommandId {
  set,
  copy,
  xcopy,
  set_path,
  driver,
  execute,
  delete_files,
  scopy,
  dir,
  continue_script,
  run
};

struct CommandEntry {
  const char* keyword;  // in capitals, at most KEYWORD_MAX characters
  CommandId id;
  Outcome (*handler)(RunState& run, const char* parameters, long line);
};

// The rows in the order they are searched.
std::span<const CommandEntry> command_table();

// The row of the line's command word (any letter case), or null.
// `parameters` receives what follows the white space behind the command word.
const CommandEntry* lookup_command(const char* line, std::string& parameters);
// The same, with `parameters` pointed at them where they lie in `line`.
const CommandEntry* lookup_command(const char* line, const char*& parameters);
// The same for a text of a line table, which can be read a whole word
// ahead of its first word (LineList::TEXT_READABLE bytes).
const CommandEntry* lookup_stored_command(const char* line, const char*& parameters);

}  // namespace dosinst
