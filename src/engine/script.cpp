#include "engine/script.h"

#include <cstring>
#include <new>

#include "engine/at_defaults.h"
#include "engine/words.h"
#include "platform/dos_path.h"
#include "platform/streams/byte_stream.h"
#include "platform/streams/text_file.h"

namespace dosinst {

std::size_t read_script_line(char* buffer, std::size_t size, TextReader& file) {
  std::size_t n = 0;
  buffer[0] = '\0';
  while (n < size) {
    n += file.take_plain(buffer + n, size - n);
    if (n == size) break;
    const int c = file.get();
    if (c < 0) {
      buffer[n] = '\0';
      return 0;
    }
    buffer[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[n] = '\0';
  return n;
}

bool is_significant_line(const char* text) {
  if (text[0] == '#') return false;
  return *skip_space(text) != '\0';
}

void LineArena::add_block() {
  if (blocks_.size() == MOST_BLOCKS) throw std::bad_alloc();
  const std::size_t size = blocks_.size() * BLOCK_SIZE < LARGE_PAGE_SIZE ? BLOCK_SIZE : LARGE_PAGE_SIZE;
  // Owned before the list grows, so that a failed growth frees it.
  Block block = allocate_block(size);
  blocks_.push_back(std::move(block));
  last_ = reinterpret_cast<char*>(blocks_.back().get());
  last_size_ = size;
  used_ = 0;
}

void LineArena::clear() {
  blocks_ = std::vector<Block>();
  last_ = nullptr;
  last_size_ = 0;
  used_ = 0;
}

namespace {

// A full table grows by half its capacity, rounded up to a whole step: the
// capacity stays a multiple of the step (20, 40, 60, 100, 160, ...), and
// loading a script costs time in proportion to its length.
std::size_t grown_capacity(std::size_t capacity) {
  const std::size_t half = (capacity + 1) / 2;
  return capacity + (half + LINE_TABLE_STEP - 1) / LINE_TABLE_STEP * LINE_TABLE_STEP;
}

}  // namespace

const LineList::Entry& LineList::find(std::size_t index) const {
  // The block after the last one looked at, or else a binary search.
  const auto holds = [&](std::size_t k) {
    const std::size_t end = k + 1 < blocks_.size() ? blocks_[k + 1].first : capacity_;
    return blocks_[k].first <= index && index < end;
  };
  std::size_t b = seen_block_ + 1;
  if (b >= blocks_.size() || !holds(b)) {
    std::size_t low = 0, high = blocks_.size();
    while (high - low > 1) {
      const std::size_t mid = (low + high) / 2;
      (blocks_[mid].first <= index ? low : high) = mid;
    }
    b = low;
  }
  const std::size_t end = b + 1 < blocks_.size() ? blocks_[b + 1].first : capacity_;
  seen_block_ = b;
  seen_ = reinterpret_cast<const Entry*>(blocks_[b].entries.get());
  seen_first_ = blocks_[b].first;
  seen_count_ = end - seen_first_;
  return seen_[index - seen_first_];
}

void LineList::grow() {
  const std::size_t grown = capacity_ == 0 ? LINE_TABLE_STEP : grown_capacity(capacity_);
  blocks_.reserve(blocks_.size() + 1);
  blocks_.push_back(EntryBlock{capacity_, allocate_block((grown - capacity_) * sizeof(Entry))});
  last_ = reinterpret_cast<Entry*>(blocks_.back().entries.get());
  last_first_ = capacity_;
  capacity_ = grown;
}

void LineList::clear() {
  blocks_ = std::vector<EntryBlock>();
  texts_.clear();
  size_ = 0;
  capacity_ = 0;
  last_ = nullptr;
  last_first_ = 0;
  seen_ = nullptr;
  seen_first_ = 0;
  seen_count_ = 0;
  seen_block_ = 0;
}

namespace {

// Keeps a copy of the `length` characters at `text`, which hold no NUL,
// in the table when they are significant.
inline void keep_whole(LineTable& table, const char* text, std::size_t length, long line_index) {
  if (length == 0 || text[0] == '#') return;
  std::size_t i = 0;
  while (i < length && is_dos_space(text[i])) ++i;
  if (i == length) return;
  const char* kept = table.lines.add(text, length, line_index, i);
  // Only a SET or SET_PATH line can have an "@" default.
  if (!table.at_defaults && dos_upper(text[i]) == 'S' && has_at_default(kept)) table.at_defaults = true;
}

// The same for a piece of `length` characters that may hold a NUL: its
// text ends there.
void keep_line(LineTable& table, const char* text, std::size_t length, long line_index) {
  if (const void* nul = std::memchr(text, '\0', length))
    length = static_cast<std::size_t>(static_cast<const char*>(nul) - text);
  keep_whole(table, text, length, line_index);
}

}  // namespace

bool load_script(Dos& dos, const char* file_name, LineTable& table) {
  ByteStream file(dos);
  if (!file.open(file_name, OpenMode::read)) return false;
  bool loaded = true;
  try {
    table.release();
    TextReader text(file);
    char piece[SCRIPT_LINE_MAX + 1];
    long n = 0;
    for (;;) {
      // The whole lines in the stream's buffer are looked at where they lie;
      // any other is read a piece at a time.
      text.take_lines(SCRIPT_LINE_MAX,
                      [&](const char* whole, std::size_t length) { keep_whole(table, whole, length, n++); });
      const char* whole = nullptr;
      std::size_t length = 0;
      if (text.take_line(whole, length, SCRIPT_LINE_MAX)) {
        keep_line(table, whole, length, n++);
        continue;
      }
      std::size_t count = read_script_line(piece, SCRIPT_LINE_MAX, text);
      if (count == 0) {
        // A last line without line feed is taken whole.
        if (piece[0] != '\0') keep_line(table, piece, std::strlen(piece), n);
        break;
      }
      if (piece[count - 1] == '\n') --count;
      keep_line(table, piece, count, n++);
    }
  } catch (const std::bad_alloc&) {
    loaded = false;
  }
  if (file.read_failed()) loaded = false;
  file.close();
  return loaded;
}

}  // namespace dosinst
