// The script in memory: its significant lines with their line numbers.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/dos.h"

namespace dosinst {

constexpr std::size_t SCRIPT_LINE_MAX = 256;
constexpr std::size_t LINE_TABLE_STEP = 20;

struct ScriptLine {
  std::unique_ptr<char[]> text;  // exactly its length plus one
  long line_index = 0;           // counted from 0 over every piece read
};

struct LineTable {
  std::vector<ScriptLine> lines;
  void release() { lines = std::vector<ScriptLine>(); }
};

class TextReader;

// True when the whole file is in `table`; false when it cannot be opened or
// memory runs out. The file is closed before it returns.
bool load_script(Dos& dos, const char* file_name, LineTable& table);
// Reads up to `size` characters, the line feed included, into `buffer`
// (size + 1 bytes, always NUL-terminated). The count read, or 0 when the
// file ended during the read.
std::size_t read_script_line(char* buffer, std::size_t size, TextReader& file);
bool is_significant_line(const char* text);

}  // namespace dosinst
