// The script in memory: its significant lines with their line numbers.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/dos.h"
#include "platform/large_pages.h"

namespace dosinst {

constexpr std::size_t SCRIPT_LINE_MAX = 256;
constexpr std::size_t LINE_TABLE_STEP = 20;

// Left uninitialised where it is made without values: the table's blocks
// of entries are filled as lines are stored, not cleared first.
struct ScriptLine {
  const char* text;  // NUL-terminated, in the table's arena
  long line_index;   // counted from 0 over every piece read
};

// The texts of a table's lines, in blocks that never move: a line's text
// stays where it is while later lines are added. The first blocks are of
// BLOCK_SIZE bytes; once they hold a large page of texts, each further
// block is a large page.
class LineArena {
 public:
  static constexpr std::size_t BLOCK_SIZE = 1 << 16;
  // Room for `size` (at most BLOCK_SIZE) bytes after the texts kept so far;
  // it holds until the next call.
  char* room(std::size_t size) {
    if (last_size_ - used_ < size) add_block();
    return last_ + used_;
  }
  // Keeps the first `size` bytes of the last room as a text.
  void keep(std::size_t size) { used_ += size; }
  void clear();

 private:
  void add_block();

  std::vector<Block> blocks_;
  char* last_ = nullptr;  // the last block
  std::size_t last_size_ = 0;
  std::size_t used_ = 0;  // bytes taken of it
};

// The entries of a line table. Its capacity starts at LINE_TABLE_STEP and,
// when full, grows by half, rounded up to a whole step (20, 40, 60, 100,
// 160, ...); each growth adds one block of entries, so entries never move
// and growing copies nothing.
class LineList {
 public:
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  const ScriptLine& operator[](std::size_t index) const {
    // Entries are mostly looked at in order: the block of the last look-up
    // mostly holds the entry.
    if (index - seen_first_ < seen_count_) return seen_[index - seen_first_];
    return find(index);
  }
  const ScriptLine& back() const { return (*this)[size_ - 1]; }
  // Throws std::bad_alloc when the table is full and cannot grow.
  void push_back(const ScriptLine& line) {
    if (size_ == capacity_) grow();
    last_[size_ - last_first_] = line;
    ++size_;
  }
  void clear();

  class Iterator {
   public:
    Iterator(const LineList& list, std::size_t index) : list_(&list), index_(index) {}
    const ScriptLine& operator*() const { return (*list_)[index_]; }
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
  const ScriptLine& find(std::size_t index) const;
  void grow();

  std::vector<EntryBlock> blocks_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  ScriptLine* last_ = nullptr;  // the entries of the last block
  std::size_t last_first_ = 0;  // and the index of its first entry
  // The block where the last look-up found its entry: its entries, the index
  // of the first and its count of entries (0 before any look-up).
  mutable const ScriptLine* seen_ = nullptr;
  mutable std::size_t seen_first_ = 0;
  mutable std::size_t seen_count_ = 0;
  mutable std::size_t seen_block_ = 0;
};

struct LineTable {
  LineList lines;
  LineArena texts;
  // Whether a SET or SET_PATH line has a default based on the first
  // command-line argument; told while the lines are stored.
  bool at_defaults = false;
  void release() {
    lines.clear();
    texts.clear();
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
