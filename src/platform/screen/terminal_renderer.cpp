/*
 * Turns a text screen into the escape sequences that bring the terminal up to date, and returns
 * them without writing anything itself. It keeps a copy of the cells it has drawn and compares
 * each new screen with it. A change of mode, screen size or terminal size makes that copy useless,
 * and then the terminal is cleared and drawn whole.
 */
#include "platform/screen/terminal_renderer.h"

#include "platform/screen/cp437.h"

namespace dosinst {

const char* const GRAPHICS_SCREEN_LINE =
    "The program's screen is in a graphics mode: it can be seen only in a window (--programs-screen window).";

namespace {

// The ANSI colour numbers of the CGA colours, in their order: black, blue,
// green, cyan, red, magenta, brown, light grey.
constexpr int ANSI_OF_DOS[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Rows and columns count from 0 here and from 1 on the terminal: the top left cell gives "1;1".
std::string cursor_to(int row, int column) {
  return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

}  // namespace

// The leading 0 resets what the last sequence set, such as blink. 0x9F is white on blue, 97 and
// 44, with 5 added when bit 7 blinks; without blink it is 97 and 104, a bright blue background.
std::string sgr_for_attribute(unsigned char attr, bool blink) {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  const bool high = (attr & 0x80) != 0;
  std::string out = "\x1b[0;";
  if (high && blink) out += "5;";
  out += std::to_string((fg >= 8 ? 90 : 30) + ANSI_OF_DOS[fg & 7]) + ";";
  out += std::to_string((high && !blink ? 100 : 40) + ANSI_OF_DOS[bg]) + "m";
  return out;
}

void TerminalRenderer::set_terminal_size(int rows, int columns) {
  // An unchanged size must return early: the session sets it every turn, and each call would
  // otherwise redraw everything.
  if (rows == terminal_rows_ && columns == terminal_columns_) return;
  terminal_rows_ = rows;
  terminal_columns_ = columns;
  drawn_ = false;
}

std::string TerminalRenderer::render(const TextScreen& screen) {
  std::string out;
  if (screen.graphics) {
    if (!drawn_ || !graphics_) out = std::string("\x1b[0m\x1b[H\x1b[2J") + GRAPHICS_SCREEN_LINE + "\r\n";
    drawn_ = true;
    graphics_ = true;
    columns_ = rows_ = 0;
    return out;
  }
  const bool whole = !drawn_ || graphics_ || columns_ != screen.columns || rows_ != screen.rows;
  if (whole) {
    out += "\x1b[0m\x1b[H\x1b[2J";
    columns_ = screen.columns;
    rows_ = screen.rows;
    cells_.assign(screen.cells.size(), Cell{});
  }
  out += "\x1b[?25l";
  // Where the terminal's cursor and colour stand after the last glyph. Neighbouring changed cells
  // of one colour need no sequences between them; -1 matches nothing, so the first cell sets both.
  int pen_row = -1;
  int pen_column = -1;
  int pen_attr = -1;
  const int shown_rows = terminal_rows_ > 0 && terminal_rows_ < rows_ ? terminal_rows_ : rows_;
  const int shown_columns =
      terminal_columns_ > 0 && terminal_columns_ < columns_ ? terminal_columns_ : columns_;
  for (int row = 0; row < shown_rows; ++row) {
    for (int column = 0; column < shown_columns; ++column) {
      const auto i = static_cast<std::size_t>(row * columns_ + column);
      const Cell& cell = screen.cells[i];
      if (!whole && cell == cells_[i]) continue;
      if (row != pen_row || column != pen_column) out += cursor_to(row, column);
      if (cell.attr != pen_attr) out += sgr_for_attribute(cell.attr, screen.blink);
      out += cp437_glyph(cell.ch);
      cells_[i] = cell;
      pen_row = row;
      // Past a row's end this never fits the next row, so each row starts with its own move and
      // does not rely on the terminal wrapping.
      pen_column = column + 1;
      pen_attr = cell.attr;
    }
  }
  if (pen_attr >= 0) out += "\x1b[0m";
  // A cursor outside the part that is shown is held at its edge.
  const int cursor_row = screen.cursor_row < shown_rows ? screen.cursor_row : shown_rows - 1;
  const int cursor_column = screen.cursor_column < shown_columns ? screen.cursor_column : shown_columns - 1;
  out += cursor_to(cursor_row, cursor_column);
  if (screen.cursor_visible) out += "\x1b[?25h";
  drawn_ = true;
  graphics_ = false;
  return out;
}

std::string TerminalRenderer::finish() const {
  std::string out = "\x1b[0m\x1b[?25h";
  // A 25-row screen on 24 rows ends at index 23, the last line; on 50 rows it ends at index 25,
  // just below the screen. A graphics screen has only its one line, so index 1 is below it.
  const int rows = terminal_rows_ > 0 && terminal_rows_ - 1 < rows_ ? terminal_rows_ - 1 : rows_;
  if (drawn_) out += cursor_to(graphics_ ? 1 : rows, 0);
  return out;
}

}  // namespace dosinst
