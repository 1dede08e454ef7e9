// The line editor for answers typed on a terminal: the text and the cursor,
// changed key by key, and the bytes that show each change on the screen.
// The line starts where the cursor stands when it is read; every move is
// relative to it. With the width of the screen known, a line longer than the
// rest of the screen line wraps and the cursor moves across the rows.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/console/key_decoder.h"

namespace dosinst {

// Where the line starts: the cursor's column, and the columns of the screen
// (0 when not known: the cursor then only moves back with backspaces).
struct LineGeometry {
  std::size_t column = 0;
  std::size_t width = 0;
};

class LineEditor {
 public:
  LineEditor() = default;
  explicit LineEditor(const LineGeometry& geometry);

  enum class Step {
    editing,      // the line goes on
    line_done,    // Enter ended it
    input_ended,  // Ctrl-D on an empty line, or the input itself ended
  };

  // Applies `key` and appends to `screen` what the terminal must be sent.
  Step apply(const Key& key, std::string& screen);

  const std::string& text() const { return text_; }
  std::size_t cursor() const { return cursor_; }

 private:
  void take_byte(unsigned char byte, std::string& screen);
  void flush_pending(std::string& screen);
  void insert(const std::string& bytes, std::string& screen);
  void erase(std::size_t from, std::size_t to, std::string& screen);
  std::size_t position(std::size_t offset) const;
  std::size_t show(const std::string& bytes, std::size_t at, std::string& screen);
  void move_back(std::size_t from, std::size_t to, std::string& screen);

  std::size_t start_ = 0;  // the column of the text's first character
  std::size_t width_ = 0;
  bool fresh_row_ = false;  // the last text shown ended the row and the cursor went on to the next
  std::string text_;
  std::size_t cursor_ = 0;  // a byte offset at the start of a character
  std::string pending_;     // the first bytes of a UTF-8 character still coming
  std::size_t pending_length_ = 0;
};

// Reads one line with the editor: keys from `source`, the screen bytes handed
// to `show` after every key. True when Enter ended the line; false at the end
// of input (`line` then holds what was typed, possibly nothing).
bool edit_line(const ByteSource& source, const LineGeometry& geometry,
               const std::function<void(const std::string&)>& show, std::string& line);

}  // namespace dosinst
