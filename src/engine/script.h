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
constexpr std::size_t LINE_TABLE_STEP = 20;

// A line of the table as it is handed out.
struct ScriptLine {
  const char* text;  // NUL-terminated, in the table's arena
  long line_index;   // counted from 0 over every piece read
};

// The texts of a table's lines, in blocks that never move: a line's text
// stays where it is while later lines are added. The first blocks are of
// BLOCK_SIZE bytes; once they hold a large page of texts, each further
// block is a large page. A text is named by a 32-bit reference: its
// block's number above its offset in the block.
class LineArena {
 public:
  static constexpr std::size_t BLOCK_SIZE = 1 << 16;
  static constexpr unsigned OFFSET_BITS = 21;  // a block holds at most a large page
  static constexpr std::size_t MOST_BLOCKS = std::size_t{1} << (32 - OFFSET_BITS);
  static_assert(LARGE_PAGE_SIZE <= std::size_t{1} << OFFSET_BITS);

  // Room for `size` (at most BLOCK_SIZE) bytes after the texts kept so far;
  // it holds until the next call. Throws std::bad_alloc when memory, or the
  // references, run out.
  char* room(std::size_t size) {
    if (last_size_ - used_ < size) add_block();
    return last_ + used_;
  }
  // The reference of the last room.
  std::uint32_t room_reference() const {
    return static_cast<std::uint32_t>(((blocks_.size() - 1) << OFFSET_BITS) | used_);
  }
  // Keeps the first `size` bytes of the last room as a text.
  void keep(std::size_t size) { used_ += size; }
  const char* text(std::uint32_t reference) const {
    return reinterpret_cast<const char*>(blocks_[reference >> OFFSET_BITS].get()) +
           (reference & ((std::uint32_t{1} << OFFSET_BITS) - 1));
  }
  void clear();

 private:
  void add_block();

  std::vector<Block> blocks_;
  char* last_ = nullptr;  // the last block
  std::size_t last_size_ = 0;
  std::size_t used_ = 0;  // bytes taken of it
};

// The lines of a table: an entry of 8 bytes each, the reference of its text
// and its line index, and the texts in an arena. The capacity of entries
// starts at LINE_TABLE_STEP and, when full, grows by half, rounded up to a
// whole step (20, 40, 60, 100, 160, ...); each growth adds one block of
// entries, so entries never move and growing copies nothing.
class LineList {
 public:
  // Left uninitialised where it is made without values: the blocks of
  // entries are filled as lines are stored, not cleared first.
  struct Entry {
    std::uint32_t text;
    std::uint32_t line_index;
  };
  // The last line index an entry holds.
  static constexpr long MOST_LINE_INDEX = 0xFFFFFFFF;

  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  ScriptLine operator[](std::size_t index) const {
    // Entries are mostly looked at in order: the block of the last look-up
    // mostly holds the entry.
    const Entry& entry = index - seen_first_ < seen_count_ ? seen_[index - seen_first_] : find(index);
    return ScriptLine{texts_.text(entry.text), static_cast<long>(entry.line_index)};
  }
  ScriptLine back() const { return (*this)[size_ - 1]; }
  // Stores a copy of the `length` characters at `text` (at most
  // LineArena::BLOCK_SIZE - TEXT_READABLE, no NUL among them) as the line
  // `line_index`, and returns the copy. The copy is followed by NULs so
  // that TEXT_READABLE bytes can be read from its character `lead` (at
  // most `length`) on: a command word there is taken in one read. Throws
  // std::bad_alloc when the table is full and cannot grow, or the line
  // index is beyond MOST_LINE_INDEX; nothing is stored then.
  static constexpr std::size_t TEXT_READABLE = 8;
  const char* add(const char* text, std::size_t length, long line_index, std::size_t lead = 0) {
    if (line_index > MOST_LINE_INDEX) throw std::bad_alloc();
    char* kept = texts_.room(length + TEXT_READABLE);
    std::memcpy(kept, text, length);
    std::memset(kept + length, 0, TEXT_READABLE);
    if (size_ == capacity_) grow();
    last_[size_ - last_first_] = Entry{texts_.room_reference(), static_cast<std::uint32_t>(line_index)};
    ++size_;
    texts_.keep(length + 1 > lead + TEXT_READABLE ? length + 1 : lead + TEXT_READABLE);
    return kept;
  }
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
  struct EntryBlock {
    std::size_t first;  // the index of its first entry
    Block entries;
  };
  const Entry& find(std::size_t index) const;
  void grow();

  std::vector<EntryBlock> blocks_;
  LineArena texts_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  Entry* last_ = nullptr;       // the entries of the last block
  std::size_t last_first_ = 0;  // and the index of its first entry
  // The block where the last look-up found its entry: its entries, the index
  // of the first and its count of entries (0 before any look-up).
  mutable const Entry* seen_ = nullptr;
  mutable std::size_t seen_first_ = 0;
  mutable std::size_t seen_count_ = 0;
  mutable std::size_t seen_block_ = 0;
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
