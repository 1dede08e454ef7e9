// The script in memory: its significant lines with their line numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/dos.h"
#include "platform/large_pages.h"

namespace dosinst {

constexpr std::size_t SCRIPT_LINE_MAX = 256;

// A line of the table as it is handed out.
struct ScriptLine {
  const char* text;  // NUL-terminated, in the table's blocks
  long line_index;   // counted from 0 over every piece read
};

// The lines of a table, one record each, one after the other in blocks
// that never move: a header, then the text with its NUL. A short header is
// one byte holding both the line index's distance from the line before
// (0 to 2 lines skipped) and the text's length (1 to 64); any other record
// has a byte of the distance (or a mark and the whole index) and a byte of
// the length less one. A block is a large page while the records still to
// come are expected to fill it, else of BLOCK_SIZE bytes. Every MARK_STEP-th record
// is marked with where it lies, so that a line is found from the mark
// before it; lines looked at in order are taken one after the other.
class LineList {
 public:
  static constexpr std::size_t BLOCK_SIZE = 1 << 16;
  static constexpr std::size_t MARK_STEP = 64;
  // At least this many bytes can be read from any character of a text on:
  // a command word there is taken in one read.
  static constexpr std::size_t TEXT_READABLE = 8;
  // The longest text a line can have.
  static constexpr std::size_t TEXT_MOST = 256;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  ScriptLine operator[](std::size_t index) const {
    if (index != seen_next_) seek(index);
    const unsigned char* p = seen_record_;
    const std::size_t head = *p;
    if (head >= SHORT_HEADS) return long_record(index);
    seen_record_ = p + 1 + head % SHORT_LENGTHS + 2;
    seen_index_ += 1 + static_cast<long>(head / SHORT_LENGTHS);
    seen_next_ = index + 1;
    return ScriptLine{reinterpret_cast<const char*>(p + 1), seen_index_};
  }
  // Stores a copy of the `length` characters at `text` (1 to TEXT_MOST, no
  // NUL among them) as the line `line_index`, which is beyond the last
  // one's, and returns the copy. Throws std::bad_alloc when memory runs
  // out; nothing is stored then.
  const char* add(const char* text, std::size_t length, long line_index) {
    // The common record: a short header, no mark, room in the block.
    const auto gap = static_cast<unsigned long>(line_index - last_index_ - 1);
    if (gap >= SHORT_GAPS || length > SHORT_LENGTHS || size_ % MARK_STEP == 0 ||
        last_size_ - used_ < 1 + length + 1 + TAIL)
      return add_any(text, length, line_index);
    unsigned char* p = last_ + used_;
    *p = static_cast<unsigned char>(gap * SHORT_LENGTHS + (length - 1));
    return keep(p + 1, text, length, line_index);
  }
  // Tells how many more bytes of records the caller expects to add, at a
  // guess: a block of large pages is taken only while they would fill it.
  void expect(std::size_t bytes) { expected_ = bytes; }
  // The bytes the records take so far.
  std::size_t stored_bytes() const { return filled_ + used_; }
  void clear();

  class Iterator {
   public:
    Iterator(const LineList& list, std::size_t index) : list_(&list), index_(index) {}
    ScriptLine operator*() const { return (*list_)[index_]; }
    Iterator& operator++() {
      ++index_;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return index_ != other.index_; }

   private:
    const LineList* list_;
    std::size_t index_;
  };
  Iterator begin() const { return Iterator(*this, 0); }
  Iterator end() const { return Iterator(*this, size_); }

 private:
  // The first byte of a record: below SHORT_HEADS a short header (the
  // distance times SHORT_LENGTHS plus the length less one); from there up
  // to LONG_GAP_LAST the distance plus SHORT_HEADS, then a byte of the
  // length less one; or the whole index follows, then that byte; or the
  // records go on at the block whose address follows.
  static constexpr unsigned long SHORT_GAPS = 3;
  static constexpr std::size_t SHORT_LENGTHS = 64;
  static constexpr unsigned char SHORT_HEADS = static_cast<unsigned char>(SHORT_GAPS * SHORT_LENGTHS);
  static constexpr unsigned char WHOLE_INDEX = 255;
  static constexpr unsigned char TO_NEXT_BLOCK = 254;
  static constexpr unsigned char LONG_GAP_LAST = TO_NEXT_BLOCK - 1;
  // Kept free behind a block's last record: the bytes read beyond its NUL,
  // and then the way to the next block.
  static constexpr std::size_t TAIL = 1 + sizeof(unsigned char*) + TEXT_READABLE;
  static_assert(TEXT_MOST - 1 <= 255 && SHORT_HEADS < LONG_GAP_LAST && SHORT_LENGTHS <= TEXT_MOST);
  static constexpr std::size_t NOT_SEEN = ~std::size_t{0};
  struct Mark {
    const unsigned char* record;
    long before;  // the line index of the record before it (-1 for none)
  };
  void seek(std::size_t index) const;
  // operator[] for a record whose header is not a short one, or that lies
  // in the next block.
  ScriptLine long_record(std::size_t index) const;
  const char* add_any(const char* text, std::size_t length, long line_index);
  void add_block();
  // Puts the text at `p`, behind its header, and counts the record.
  const char* keep(unsigned char* p, const char* text, std::size_t length, long line_index) {
    char* kept = reinterpret_cast<char*>(p);
    std::memcpy(kept, text, length);
    // The NUL, and bytes that can be read beyond it.
    std::memset(kept + length, 0, TEXT_READABLE);
    used_ = static_cast<std::size_t>(p + length + 1 - last_);
    last_index_ = line_index;
    ++size_;
    return kept;
  }

  std::vector<Block> blocks_;
  std::vector<Mark> marks_;
  unsigned char* last_ = nullptr;  // the last block
  std::size_t last_size_ = 0;
  std::size_t used_ = 0;  // bytes taken of it
  std::size_t size_ = 0;
  long last_index_ = -1;    // the line index of the last record
  std::size_t filled_ = 0;  // bytes taken of the blocks before the last
  std::size_t expected_ = 0;
  // Where the record of the line seen_next_ lies, and the line index of
  // the one before it.
  mutable std::size_t seen_next_ = NOT_SEEN;
  mutable const unsigned char* seen_record_ = nullptr;
  mutable long seen_index_ = -1;
};

struct LineTable {
  LineList lines;
  // Whether a SET or SET_PATH line has a default based on the first
  // command-line argument; told while the lines are stored.
  bool at_defaults = false;
  void release() {
    lines.clear();
    at_defaults = false;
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
