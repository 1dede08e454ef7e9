/*
 * Applies decoded frames to the program's screen and reads that screen back as text. A mode frame
 * sets the size and blanks the cells, and row and cursor frames then fill in the rest, each
 * accepted one raising the change count that tells others to look again. The text form keeps row
 * positions, so a row's index in it is its index on the screen.
 */
#include "platform/screen/text_screen.h"

#include <algorithm>

#include "platform/screen/cp437.h"

namespace dosinst {

namespace {

// Plain char may be signed, and a byte such as 0x80 would then come out negative.
unsigned char byte_at(const std::string& text, std::size_t i) { return static_cast<unsigned char>(text[i]); }

bool apply_mode(const std::string& p, TextScreen& screen) {
  // The payload is mode, columns, rows and flags. Everything is checked before the first
  // assignment, so a refused frame leaves the screen as it was.
  if (p.size() != 4) return false;
  const int columns = byte_at(p, 1);
  const int rows = byte_at(p, 2);
  if (columns < 1 || columns > LINK_COLUMNS_MAX || rows < 1 || rows > LINK_ROWS_MAX) return false;
  screen.mode = byte_at(p, 0);
  screen.graphics = (byte_at(p, 3) & 1) != 0;
  screen.blink = (byte_at(p, 3) & 2) != 0;
  screen.columns = columns;
  screen.rows = rows;
  // Until its rows come, a new mode's screen is blank.
  screen.cells.assign(static_cast<std::size_t>(columns * rows), Cell{});
  return true;
}

bool apply_cursor(const std::string& p, TextScreen& screen) {
  if (p.size() != 3) return false;
  screen.cursor_column = byte_at(p, 0);
  screen.cursor_row = byte_at(p, 1);
  screen.cursor_visible = byte_at(p, 2) != 0;
  return true;
}

bool apply_row(const std::string& p, TextScreen& screen) {
  if (p.empty() || screen.graphics) return false;
  const int row = byte_at(p, 0);
  // The row is checked against the current mode's size, so the mode frame has to come before its
  // rows.
  if (row >= screen.rows) return false;
  // Decoded aside first: a broken row must not leave half of itself on the screen. In 80 columns,
  // row 2 is then copied to cell 160 onwards.
  std::vector<Cell> cells;
  if (!decode_row_cells(p.substr(1), screen.columns, cells)) return false;
  std::copy(cells.begin(), cells.end(), screen.cells.begin() + row * screen.columns);
  return true;
}

}  // namespace

bool decode_row_cells(const std::string& p, int columns, std::vector<Cell>& out) {
  out.clear();
  const auto want = static_cast<std::size_t>(columns);
  // Each row starts with this colour again; nothing carries over from the row before.
  std::uint8_t attr = 0x07;
  std::size_t i = 0;
  while (i < p.size()) {
    const unsigned char op = byte_at(p, i++);
    if (op == 0xFF) {
      if (i >= p.size()) return false;
      attr = byte_at(p, i++);
    } else if (op >= 0x80) {
      // A run of one character: 0x80 stands for 2 cells and 0xFE for 128. FF 1F 83 20 is thus five
      // blanks in colour 0x1F.
      const std::size_t count = op - 0x80u + 2;
      if (i >= p.size() || out.size() + count > want) return false;
      out.insert(out.end(), count, Cell{byte_at(p, i++), attr});
    } else {
      // Characters as they are, in the current colour: 0x00 is followed by 1 and 0x7F by 128.
      const std::size_t count = op + 1u;
      if (p.size() - i < count || out.size() + count > want) return false;
      for (std::size_t k = 0; k < count; ++k) out.push_back(Cell{byte_at(p, i++), attr});
    }
  }
  // A row that stops short is refused as well, since the caller copies a full row.
  return out.size() == want;
}

bool apply_frame(const LinkFrame& frame, TextScreen& screen) {
  bool ok = false;
  switch (frame.type) {
    case 'H':
      // The first byte of a greeting is not part of the token, so an empty payload is refused. A
      // greeting alters no cell and leaves the change count alone.
      ok = !frame.payload.empty();
      if (ok) {
        screen.greeted = true;
        screen.token = frame.payload.substr(1);
      }
      return ok;
    case 'M': ok = apply_mode(frame.payload, screen); break;
    case 'C': ok = apply_cursor(frame.payload, screen); break;
    case 'R': ok = apply_row(frame.payload, screen); break;
    default: return false;
  }
  if (ok) ++screen.changes;
  return ok;
}

std::string screen_text(const TextScreen& screen) {
  if (screen.graphics) return "";
  std::string out;
  std::size_t kept = 0;  // the text up to the last row that is not blank
  for (int row = 0; row < screen.rows; ++row) {
    std::string line;
    // Measured in bytes, not columns, because a glyph may take several in UTF-8.
    std::size_t used = 0;
    for (int column = 0; column < screen.columns; ++column) {
      const unsigned char c = screen.at(row, column).ch;
      line += cp437_glyph(c);
      // The codes 0 and 0xFF look blank as well, so they do not keep a row's end.
      if (c != ' ' && c != 0 && c != 0xFF) used = line.size();
    }
    line.resize(used);
    if (row > 0) out += '\n';
    out += line;
    // Blank rows between others stay as empty lines; only those after the last filled row are cut
    // off.
    if (!line.empty()) kept = out.size();
  }
  out.resize(kept);
  return out;
}

std::vector<std::string> screen_rows(const TextScreen& screen) {
  std::vector<std::string> rows;
  const std::string text = screen_text(screen);
  std::size_t begin = 0;
  while (begin <= text.size()) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    rows.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  // Puts back the blank rows cut from the end, so the cursor's row can be used as an index. In a
  // graphics mode the empty text gave one row, which is removed.
  rows.resize(static_cast<std::size_t>(screen.graphics ? 0 : screen.rows));
  return rows;
}

}  // namespace dosinst
