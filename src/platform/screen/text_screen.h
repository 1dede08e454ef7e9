// The DOS program's screen as its resident program describes it: the mode,
// the cells of a text mode, the cursor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen/link_protocol.h"

namespace dosinst {

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

struct TextScreen {
  int mode = 3;
  int columns = 80;
  int rows = 25;
  bool graphics = false;
  bool blink = true;  // attribute bit 7 blinks; else it brightens the background
  std::vector<Cell> cells = std::vector<Cell>(80 * 25);
  int cursor_column = 0;
  int cursor_row = 0;
  bool cursor_visible = true;
  // Counts the changes that frames made: equal counts, equal screen.
  unsigned long changes = 0;
  // The program's token, once its hello frame came.
  bool greeted = false;
  std::string token;

  const Cell& at(int row, int column) const {
    return cells[static_cast<std::size_t>(row * columns + column)];
  }
};

// Applies one frame to `screen`. False for a frame that does not describe a
// screen (a bad length, a row outside the screen, cells that do not fill
// their row exactly); the screen is then as it was.
bool apply_frame(const LinkFrame& frame, TextScreen& screen);

// The cells of a row payload (after the row number), decoded for a row of
// `columns` cells; false unless they fill it exactly.
bool decode_row_cells(const std::string& cells, int columns, std::vector<Cell>& out);

// The screen as text: each row in UTF-8, its trailing blanks removed, rows
// joined by line feeds and the blank rows at the bottom left out. A screen
// in a graphics mode is empty.
std::string screen_text(const TextScreen& screen);

// The screen's rows as screen_text gives them, one for each row.
std::vector<std::string> screen_rows(const TextScreen& screen);

}  // namespace dosinst
