#include "engine/script.h"

#include <cstring>
#include <new>

#include "engine/words.h"
#include "platform/streams/byte_stream.h"
#include "platform/streams/text_file.h"

namespace dosinst {

std::size_t read_script_line(char* buffer, std::size_t size, TextReader& file) {
  if (const std::size_t whole = file.take_line(buffer, size)) return whole;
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

char* LineArena::room(std::size_t size) {
  if (BLOCK_SIZE - used_ < size) {
    blocks_.emplace_back(new char[BLOCK_SIZE]);
    used_ = 0;
  }
  return blocks_.back().get() + used_;
}

void LineArena::clear() {
  blocks_ = std::vector<std::unique_ptr<char[]>>();
  used_ = BLOCK_SIZE;
}

namespace {

// A full table grows by half its capacity, rounded up to a whole step: the
// capacity stays a multiple of the step (20, 40, 60, 100, 160, ...), and
// loading a script costs time in proportion to its length.
std::size_t grown_capacity(std::size_t capacity) {
  const std::size_t half = (capacity + 1) / 2;
  return capacity + (half + LINE_TABLE_STEP - 1) / LINE_TABLE_STEP * LINE_TABLE_STEP;
}

// Keeps the piece of `count` characters read into the arena's room at
// `piece` when it is significant: up to its line feed and its first NUL.
void keep_line(LineTable& table, char* piece, std::size_t count, long line_index) {
  if (!is_significant_line(piece)) return;
  if (table.lines.size() == table.lines.capacity())
    table.lines.reserve(grown_capacity(table.lines.capacity()));
  std::size_t length = count;
  if (const void* nul = std::memchr(piece, '\0', count)) length = static_cast<const char*>(nul) - piece;
  if (length > 0 && piece[length - 1] == '\n') --length;
  piece[length] = '\0';
  table.lines.push_back(ScriptLine{piece, line_index});
  table.texts.keep(length + 1);
}

}  // namespace

bool load_script(Dos& dos, const char* file_name, LineTable& table) {
  ByteStream file(dos);
  if (!file.open(file_name, OpenMode::read)) return false;
  bool loaded = true;
  try {
    table.release();
    table.lines.reserve(LINE_TABLE_STEP);
    TextReader text(file);
    long n = 0;
    for (;;) {
      // Each piece is read straight into the arena, and kept there only
      // when it is significant.
      char* piece = table.texts.room(SCRIPT_LINE_MAX + 1);
      const std::size_t count = read_script_line(piece, SCRIPT_LINE_MAX, text);
      if (count == 0) {
        // A last line without line feed is taken whole.
        if (piece[0] != '\0') keep_line(table, piece, std::strlen(piece), n);
        break;
      }
      keep_line(table, piece, count, n);
      ++n;
    }
  } catch (const std::bad_alloc&) {
    loaded = false;
  }
  if (file.read_failed()) loaded = false;
  file.close();
  return loaded;
}

}  // namespace dosinst
