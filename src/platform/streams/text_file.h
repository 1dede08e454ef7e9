// DOS text files: on reading, a carriage return before a
// line feed is dropped and a byte 26 ends the file; on writing, every line
// feed becomes carriage return and line feed.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>

#include "platform/dos.h"
#include "platform/streams/byte_stream.h"

namespace dosinst {

// Reads the text of a stream opened for reading.
class TextReader {
 public:
  explicit TextReader(ByteStream& file) : file_(file) {}
  // The next character, or -1 at the end of the text (or a failed read).
  int get() {
    int c = pending_;
    if (c == NOTHING_PENDING) {
      c = raw();
    } else {
      pending_ = NOTHING_PENDING;
    }
    // A byte read ahead is looked at like any other: the second CR of CR CR LF
    // is the one before the line end. A CR before the end of the text stays.
    if (c != '\r') return c;
    const int next = raw();
    if (next == '\n') return '\n';
    pending_ = next;
    return '\r';
  }

  // Copies the characters that come next and stand for themselves (neither
  // carriage return, line feed nor byte 26) into `out`, at most `most`, from
  // what the stream has already read; the count, which may be 0. get() goes
  // on after them.
  std::size_t take_plain(char* out, std::size_t most) {
    if (pending_ != NOTHING_PENDING || ended_) return 0;
    const unsigned char* data = nullptr;
    const std::size_t n = std::min(file_.buffered(data), most);
    std::size_t k = 0;
    while (k < n && data[k] != '\r' && data[k] != '\n' && data[k] != END_OF_TEXT) {
      out[k] = static_cast<char>(data[k]);
      ++k;
    }
    file_.skip(k);
    return k;
  }

 private:
  static constexpr int NOTHING_PENDING = -2;
  static constexpr int END_OF_TEXT = 26;
  int raw() {
    if (ended_) return -1;
    const int c = file_.get();
    if (c < 0 || c == END_OF_TEXT) {
      ended_ = true;
      return -1;
    }
    return c;
  }
  ByteStream& file_;
  bool ended_ = false;
  int pending_ = NOTHING_PENDING;  // a byte read ahead after a carriage return
};

// Writes `text` with DOS line ends; false when not every byte reached the file.
bool write_text(Dos& dos, int handle, const std::string& text);

}  // namespace dosinst
