// DOS text files over file handles: on reading, a carriage return before a
// line feed is dropped and a byte 26 ends the file; on writing, every line
// feed becomes carriage return and line feed.
#pragma once

#include <string>

#include "platform/dos.h"

namespace dosinst {

class TextReader {
 public:
  TextReader(Dos& dos, int handle) : dos_(dos), handle_(handle) {}
  // The next character, or -1 at the end of the text (or a failed read).
  int get();

 private:
  int raw();
  Dos& dos_;
  int handle_;
  char buffer_[4096];
  long size_ = 0;
  long pos_ = 0;
  bool ended_ = false;
  int pending_ = -2;  // a byte read ahead after a carriage return
};

// Writes `text` with DOS line ends; false when not every byte reached the file.
bool write_text(Dos& dos, int handle, const std::string& text);

}  // namespace dosinst
