// The line editor for answers typed on a terminal: the text and the cursor,
// changed key by key, and the bytes that show each change on the screen.
// The line starts where the cursor stands when it is read; every move is
// relative to it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/console/key_decoder.h"

namespace dosinst {

class LineEditor {
 public:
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

  std::string text_;
  std::size_t cursor_ = 0;  // a byte offset at the start of a character
  std::string pending_;     // the first bytes of a UTF-8 character still coming
  std::size_t pending_length_ = 0;
};

// Reads one line with the editor: keys from `source`, the screen bytes handed
// to `show` after every key. True when Enter ended the line; false at the end
// of input (`line` then holds what was typed, possibly nothing).
bool edit_line(const ByteSource& source, const std::function<void(const std::string&)>& show,
               std::string& line);

}  // namespace dosinst
