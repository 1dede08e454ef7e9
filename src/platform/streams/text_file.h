// DOS text files: on reading, a carriage return before a
// line feed is dropped and a byte 26 ends the file; on writing, every line
// feed becomes carriage return and line feed.
#pragma once

#include <string>

#include "platform/dos.h"
#include "platform/streams/byte_stream.h"

namespace dosinst {

// Reads the text of a stream opened for reading.
class TextReader {
 public:
  explicit TextReader(ByteStream& file) : file_(file) {}
  // The next character, or -1 at the end of the text (or a failed read).
  int get();

 private:
  static constexpr int NOTHING_PENDING = -2;
  int raw();
  ByteStream& file_;
  bool ended_ = false;
  int pending_ = NOTHING_PENDING;  // a byte read ahead after a carriage return
};

// Writes `text` with DOS line ends; false when not every byte reached the file.
bool write_text(Dos& dos, int handle, const std::string& text);

}  // namespace dosinst
