// Draws a DOS text screen on an ANSI terminal: the characters as UTF-8, the
// 16 colours as SGR, only the cells that changed since the last drawing.
#pragma once

#include <string>
#include <vector>

#include "platform/screen/text_screen.h"

namespace dosinst {

// The line that stands for a screen in a graphics mode.
extern const char* const GRAPHICS_SCREEN_LINE;

// The SGR sequence of a DOS attribute: foreground, background, and bit 7 as
// blink or as a bright background.
std::string sgr_for_attribute(unsigned char attr, bool blink);

class TerminalRenderer {
 public:
  // What takes the terminal from what was drawn last to `screen`: the whole
  // screen after a change of mode or size, else the changed cells; then the
  // cursor where the program has it. A graphics mode is drawn as
  // GRAPHICS_SCREEN_LINE, once.
  std::string render(const TextScreen& screen);
  // The next render draws everything (after the terminal was written to).
  void invalidate() { drawn_ = false; }
  // The terminal's size: cells beyond it are not drawn, and a new size
  // draws everything again. 0 for a size that is not known (no limit).
  void set_terminal_size(int rows, int columns);
  // What leaves the terminal as it was for the lines that follow: colours
  // reset, the cursor shown, below the last screen.
  std::string finish() const;

 private:
  bool drawn_ = false;
  bool graphics_ = false;
  int columns_ = 0;
  int rows_ = 0;
  int terminal_rows_ = 0;
  int terminal_columns_ = 0;
  std::vector<Cell> cells_;
};

}  // namespace dosinst
