#include "engine/script.h"

#include <cstring>
#include <new>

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

namespace {

// A full table grows by half its capacity, rounded up to a whole step: the
// capacity stays a multiple of the step (20, 40, 60, 100, 160, ...), and
// loading a script costs time in proportion to its length.
std::size_t grown_capacity(std::size_t capacity) {
  const std::size_t half = (capacity + 1) / 2;
  return capacity + (half + LINE_TABLE_STEP - 1) / LINE_TABLE_STEP * LINE_TABLE_STEP;
}

void store_line(LineTable& table, const char* piece, long line_index) {
  if (table.lines.size() == table.lines.capacity())
    table.lines.reserve(grown_capacity(table.lines.capacity()));
  std::size_t length = std::strlen(piece);
  if (length > 0 && piece[length - 1] == '\n') --length;
  ScriptLine line;
  line.text.reset(new char[length + 1]);
  std::memcpy(line.text.get(), piece, length);
  line.text[length] = '\0';
  line.line_index = line_index;
  table.lines.push_back(std::move(line));
}

}  // namespace

bool load_script(Dos& dos, const char* file_name, LineTable& table) {
  ByteStream file(dos);
  if (!file.open(file_name, OpenMode::read)) return false;
  bool loaded = true;
  try {
    table.lines.clear();
    table.lines.reserve(LINE_TABLE_STEP);
    TextReader text(file);
    char piece[SCRIPT_LINE_MAX + 1];
    long n = 0;
    for (;;) {
      const std::size_t count = read_script_line(piece, SCRIPT_LINE_MAX, text);
      if (count == 0) {
        // A last line without line feed is taken whole.
        if (piece[0] != '\0' && is_significant_line(piece)) store_line(table, piece, n);
        break;
      }
      if (is_significant_line(piece)) store_line(table, piece, n);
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
