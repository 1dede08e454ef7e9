// The PC's character set (code page 437) as UTF-8.
#pragma once

#include <string>

namespace dosinst {

// The UTF-8 text that shows the character `c` of a text screen cell.
const char* cp437_glyph(unsigned char c);

// The code page 437 character that a typed UTF-8 character stands for:
// printable ASCII as it is, the accented letters, symbols and box-drawing
// characters of 80h to FEh; -1 for anything else.
int cp437_from_utf8(const std::string& utf8);

}  // namespace dosinst
