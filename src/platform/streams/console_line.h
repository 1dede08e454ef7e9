// The line discipline of standard input, shared by every console.
#pragma once

#include <cstddef>
#include <string>

namespace dosinst {

// Longest line kept; the rest of a longer line is read and dropped.
constexpr std::size_t CONSOLE_LINE_KEEP = 1 << 20;

// Reads bytes from `next_byte` (which returns -1 at the end of input) up to a
// line feed. A carriage return right before the line feed is dropped. A NUL
// ends the answer, as it ends every text the installer keeps: the rest of
// the line is read and dropped. True when a line feed ended the line.
template <class NextByte>
bool read_console_line(NextByte&& next_byte, std::string& line) {
  line.clear();
  bool cut = false;
  for (;;) {
    const int c = next_byte();
    if (c < 0) return false;
    if (c == '\n') {
      if (!cut && !line.empty() && line.back() == '\r') line.pop_back();
      return true;
    }
    if (c == '\0') cut = true;
    if (!cut && line.size() < CONSOLE_LINE_KEEP) line.push_back(static_cast<char>(c));
  }
}

}  // namespace dosinst
