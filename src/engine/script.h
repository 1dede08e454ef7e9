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
  const char* text = nullptr;  // NUL-terminated, in the table's arena
  long line_index = 0;         // counted from 0 over every piece read
};

// The texts of a table's lines, in blocks that never move: a line's text
// stays where it is while later lines are added.
class LineArena {
 public:
  static constexpr std::size_t BLOCK_SIZE = 1 << 16;
  // Room for `size` (at most BLOCK_SIZE) bytes after the texts kept so far;
  // it holds until the next call.
  char* room(std::size_t size);
  // Keeps the first `size` bytes of the last room as a text.
  void keep(std::size_t size) { used_ += size; }
  void clear();

 private:
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t used_ = BLOCK_SIZE;  // bytes taken of the last block
};

struct LineTable {
  std::vector<ScriptLine> lines;
  LineArena texts;
  void release() {
    lines = std::vector<ScriptLine>();
    texts.clear();
  }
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
