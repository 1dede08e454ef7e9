#include "engine/script.h"

#include <cstring>
#include <new>

#include "engine/at_defaults.h"
#include "engine/words.h"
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

void LineList::add_block() {
  // A block of large pages is resident as a whole from its first record on:
  // taken only when the records to come are expected to fill it.
  const std::size_t size = expected_ < LARGE_PAGE_SIZE ? BLOCK_SIZE : LARGE_PAGE_SIZE;
  // Owned before the list grows, so that a failed growth frees it.
  Block block = allocate_block(size);
  blocks_.reserve(blocks_.size() + 1);
  unsigned char* first = block.get();
  blocks_.push_back(std::move(block));
  if (last_ != nullptr) {
    filled_ += used_;
    last_[used_] = TO_NEXT_BLOCK;
    std::memcpy(last_ + used_ + 1, &first, sizeof first);
  }
  last_ = first;
  last_size_ = size;
  used_ = 0;
}

const char* LineList::add_any(const char* text, std::size_t length, long line_index) {
  const long gap = line_index - last_index_ - 1;
  const bool whole = gap < 0 || gap > LONG_GAP_LAST - SHORT_HEADS;
  const bool short_head = !whole && gap < static_cast<long>(SHORT_GAPS) && length <= SHORT_LENGTHS;
  const std::size_t head = short_head ? 1 : whole ? 2 + sizeof line_index : 2;
  const bool marked = size_ % MARK_STEP == 0;
  if (marked) marks_.push_back(Mark{nullptr, last_index_});
  if (last_size_ - used_ < head + length + 1 + TAIL) {
    try {
      add_block();
    } catch (...) {
      if (marked) marks_.pop_back();
      throw;
    }
  }
  unsigned char* p = last_ + used_;
  if (marked) marks_.back().record = p;
  if (short_head) {
    *p = static_cast<unsigned char>(static_cast<std::size_t>(gap) * SHORT_LENGTHS + (length - 1));
  } else {
    if (whole) {
      *p = WHOLE_INDEX;
      std::memcpy(p + 1, &line_index, sizeof line_index);
    } else {
      *p = static_cast<unsigned char>(SHORT_HEADS + gap);
    }
    p[head - 1] = static_cast<unsigned char>(length - 1);
  }
  return keep(p + head, text, length, line_index);
}

ScriptLine LineList::long_record(std::size_t index) const {
  const unsigned char* p = seen_record_;
  if (*p == TO_NEXT_BLOCK) {
    std::memcpy(&p, p + 1, sizeof p);
    seen_record_ = p;
    if (*p < SHORT_HEADS) return (*this)[index];
  }
  long line_index = seen_index_ + 1;
  if (*p == WHOLE_INDEX) {
    std::memcpy(&line_index, p + 1, sizeof line_index);
    p += sizeof line_index;
  } else {
    line_index += *p - SHORT_HEADS;
  }
  const std::size_t length = std::size_t{p[1]} + 1;
  seen_record_ = p + 2 + length + 1;
  seen_index_ = line_index;
  seen_next_ = index + 1;
  return ScriptLine{reinterpret_cast<const char*>(p + 2), line_index};
}

void LineList::seek(std::size_t index) const {
  const Mark& mark = marks_[index / MARK_STEP];
  seen_next_ = index / MARK_STEP * MARK_STEP;
  seen_record_ = mark.record;
  seen_index_ = mark.before;
  while (seen_next_ < index) (*this)[seen_next_];
}

void LineList::clear() {
  blocks_ = std::vector<Block>();
  marks_ = std::vector<Mark>();
  last_ = nullptr;
  last_size_ = 0;
  used_ = 0;
  size_ = 0;
  last_index_ = -1;
  filled_ = 0;
  expected_ = 0;
  seen_next_ = NOT_SEEN;
  seen_record_ = nullptr;
  seen_index_ = -1;
}

namespace {

// Keeps a copy of the `length` characters at `text`, which hold no NUL,
// in the table when they are significant.
inline void keep_whole(LineTable& table, const char* text, std::size_t length, long line_index) {
  if (length == 0 || text[0] == '#') return;
  std::size_t i = 0;
  while (i < length && is_dos_space(text[i])) ++i;
  if (i == length) return;
  const char* kept = table.lines.add(text, length, line_index);
  // Only a SET or SET_PATH line can have an "@" default (an S in either
  // case first: no other byte gives 's' with the bit of 32 set).
  if (!table.at_defaults && (text[i] | 0x20) == 's' && has_at_default(kept)) table.at_defaults = true;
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
    std::uint64_t file_bytes = 0;
    if (!dos.file_size(file.handle(), file_bytes)) file_bytes = 0;
    for (;;) {
      // The records still to come, at the rate of those so far.
      const std::uint64_t read = file.read_count();
      table.lines.expect(read > 0 && read < file_bytes
                             ? static_cast<std::size_t>(static_cast<double>(file_bytes - read) *
                                                        static_cast<double>(table.lines.stored_bytes()) /
                                                        static_cast<double>(read))
                             : 0);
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
