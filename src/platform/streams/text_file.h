// DOS text files: on reading, a carriage return before a
// line feed is dropped and a byte 26 ends the file; on writing, every line
// feed becomes carriage return and line feed.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/dos.h"
#include "platform/streams/byte_stream.h"
#include "platform/streams/line_feeds.h"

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
  // The next line when it lies whole in what the stream has read: at most
  // `most` characters with its line feed (a CR LF counts as one), none of
  // the others a carriage return or byte 26. `text` points to it where it
  // lies, until the next call, and the count of its characters before the
  // line end is returned; false, with nothing taken, for any other line.
  bool take_line(const char*& text, std::size_t& length, std::size_t most) {
    if (pending_ != NOTHING_PENDING || ended_) return false;
    const unsigned char* data = nullptr;
    const std::size_t held = file_.buffered(data);
    const void* feed = std::memchr(data, '\n', std::min(held, most + 1));
    if (feed == nullptr) return false;
    const std::size_t end = static_cast<std::size_t>(static_cast<const unsigned char*>(feed) - data);
    length = end > 0 && data[end - 1] == '\r' ? end - 1 : end;
    if (length + 1 > most) return false;
    const std::uint64_t from = file_.read_count();
    if (!clear_of(carriage_return_, '\r', from, length, data, held) ||
        !clear_of(end_of_text_, END_OF_TEXT, from, length, data, held))
      return false;
    text = reinterpret_cast<const char*>(data);
    file_.skip(end + 1);
    return true;
  }

  // Hands each of the next lines to `keep(text, length)`, where they lie,
  // as long as each lies whole in what the stream has read, has at most
  // `most` characters with its line feed and holds no byte 26 or NUL: the
  // characters get() would give, less the line end (a carriage return
  // among them stays, as with get()). The line after them is left to
  // take_line() and get(). `text` holds until the next call of any kind.
  template <class Keep>
  void take_lines(std::size_t most, Keep&& keep) {
    if (pending_ != NOTHING_PENDING || ended_) return;
    const unsigned char* data = nullptr;
    const std::size_t held = file_.buffered(data);
    const std::uint64_t start = file_.read_count();
    // The first byte 26 or NUL at or after `from` (from the start of the
    // buffered bytes): a line that ends before it is plain. Its carriage
    // returns need no search: get() drops only the one before the line
    // feed, and so does the length below; any other stays in the text
    // either way.
    const auto stop_after = [&](std::size_t from) {
      const std::size_t left = held - from;
      return static_cast<std::size_t>(
          std::min(next_of(end_of_text_, END_OF_TEXT, start + from, data + from, left),
                   next_of(nul_, '\0', start + from, data + from, left)) -
          start);
    };
    std::size_t stop = stop_after(0);
    std::size_t at = 0;
    LineFeeds feeds(data, held);
    for (;;) {
      const std::size_t feed = feeds.next(std::min(held, at + most + 1));
      if (feed == LineFeeds::NONE) break;
      const std::size_t end = feed - at;
      const std::size_t length = end > 0 && data[feed - 1] == '\r' ? end - 1 : end;
      if (length + 1 > most) break;
      if (at + length > stop) {
        stop = stop_after(at);
        if (at + length > stop) break;
      }
      keep(reinterpret_cast<const char*>(data + at), length);
      at = feed + 1;
    }
    file_.skip(at);
  }

  std::size_t take_plain(char* out, std::size_t most) {
    if (pending_ != NOTHING_PENDING || ended_) return 0;
    const unsigned char* data = nullptr;
    std::size_t k = std::min(file_.buffered(data), most);
    // The first line feed, then the first carriage return or byte 26
    // before it: each a vector search, no loop over the bytes.
    for (const int stop : {int{'\n'}, int{'\r'}, END_OF_TEXT})
      if (const void* at = std::memchr(data, stop, k))
        k = static_cast<std::size_t>(static_cast<const unsigned char*>(at) - data);
    std::memcpy(out, data, k);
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
  // Where a byte was last searched for in the stream: its offset, or the
  // end of the bytes searched when none was there.
  struct Search {
    std::uint64_t at = 0;
    bool found = false;
  };
  // Whether the `length` bytes from the stream offset `from` (at `data`,
  // `held` bytes read) are free of `byte`; searches the buffer only when the
  // last search does not tell.
  static bool clear_of(Search& last, int byte, std::uint64_t from, std::size_t length,
                       const unsigned char* data, std::size_t held) {
    if (last.found ? last.at < from : last.at < from + length) {
      const void* at = std::memchr(data, byte, held);
      last.found = at != nullptr;
      last.at = from + (at != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char*>(at) - data)
                                      : held);
    }
    return last.at >= from + length;
  }
  // The offset of the first `byte` at or after `from` (at `data`, `held`
  // bytes read), or the end of those bytes when none is there; searches
  // the buffer only when the last search does not tell.
  static std::uint64_t next_of(Search& last, int byte, std::uint64_t from, const unsigned char* data,
                               std::size_t held) {
    if (last.found ? last.at < from : last.at < from + held) {
      const void* at = std::memchr(data, byte, held);
      last.found = at != nullptr;
      last.at = from + (at != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char*>(at) - data)
                                      : held);
    }
    return last.found ? last.at : from + held;
  }
  ByteStream& file_;
  Search carriage_return_;
  Search end_of_text_;
  Search nul_;
  bool ended_ = false;
  int pending_ = NOTHING_PENDING;  // a byte read ahead after a carriage return
};

// `text` in DOS text form: every line feed after a carriage return.
std::string dos_text(const std::string& text);

// Writes `text` with DOS line ends; false when not every byte reached the file.
bool write_text(Dos& dos, int handle, const std::string& text);

}  // namespace dosinst
