// The script in memory: its significant lines with their line numbers.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/dos.h"

namespace dosinst {

constexpr std::size_t SCRIPT_LINE_MAX = 256;
constexpr std::size_t LINE_TABLE_STEP = 20;

struct ScriptLine {
  const char* text = nullptr;  // NUL-terminated, in the table's arena
  long line_index = 0;         // counted from 0 over every piece read
};

// The texts of a table's lines, in blocks that never move: a line's text
// stays where it is while later lines are added.
class LineArena {
 public:
  static constexpr std::size_t BLOCK_SIZE = 1 << 16;
  // Room for `size` (at most BLOCK_SIZE) bytes after the texts kept so far;
  // it holds until the next call.
  char* room(std::size_t size);
  // Keeps the first `size` bytes of the last room as a text.
  void keep(std::size_t size) { used_ += size; }
  void clear();

 private:
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t used_ = BLOCK_SIZE;  // bytes taken of the last block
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
  const ScriptLine& operator[](std::size_t index) const;
  const ScriptLine& back() const { return (*this)[size_ - 1]; }
  // Throws std::bad_alloc when the table is full and cannot grow.
  void push_back(const ScriptLine& line);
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
  struct Block {
    std::size_t first;  // the index of its first entry
    std::unique_ptr<ScriptLine[]> entries;
  };
  std::vector<Block> blocks_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  mutable std::size_t last_block_ = 0;  // where the last look-up found its entry
};

struct LineTable {
  LineList lines;
  LineArena texts;
  void release() {
    lines.clear();
    texts.clear();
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
