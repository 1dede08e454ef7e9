// The running script: its line table and the line being run. The interpreter
// loop and the commands that read lines of their own (the parts of an XCOPY
// block) move through it; CONTINUE puts a new script in its place.
#pragma once

#include <cstddef>

#include "engine/script.h"
#include "platform/dos.h"

namespace dosinst {

class ScriptCursor {
 public:
  // Replaces the script by the one in `file_name`; the next line is then its
  // first. False, with no line left to run, when it cannot be loaded.
  bool restart(Dos& dos, const char* file_name);

  // Moves to the line after the current one and returns it (it holds until
  // the next call); null, and the cursor stays, when the script has no
  // further line.
  const ScriptLine* next_line() {
    if (next_ >= table_.lines.size()) return nullptr;
    current_ = table_.lines[next_++];
    return &current_;
  }

  // The whole script.
  const LineTable& table() const { return table_; }

  // The line next_line() last returned, and its 1-based number in its file.
  const ScriptLine& current() const { return current_; }
  long line_number() const { return current_.line_index + 1; }

 private:
  LineTable table_;
  std::size_t next_ = 0;  // the index next_line() gives
  ScriptLine current_{nullptr, 0};
};

}  // namespace dosinst
