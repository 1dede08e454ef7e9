/*
 * Sends formatted or ready text to the console and makes foreign text printable. say() formats on
 * the stack and turns to the heap only for a longer result. shown() prints nothing itself: it
 * returns a new string for the caller to pass on.
 */
#include "platform/streams/output.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace dosinst {

void say(Dos& dos, const char* format, ...) {
  char small[512];
  va_list args;
  va_start(args, format);
  // The first vsnprintf uses up args, so a second pass needs its own copy.
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) {
    va_end(again);
    return;
  }
  // n leaves out the closing NUL: 511 characters fit, 512 take the second pass.
  if (static_cast<std::size_t>(n) < sizeof small) {
    va_end(again);
    dos.write_out(small, static_cast<std::size_t>(n));
    return;
  }
  std::vector<char> big(static_cast<std::size_t>(n) + 1);
  std::vsnprintf(big.data(), big.size(), format, again);
  va_end(again);
  dos.write_out(big.data(), static_cast<std::size_t>(n));
}

void say_text(Dos& dos, const std::string& text) { dos.write_out(text.data(), text.size()); }

std::string shown(const std::string& text) {
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = byte(i);
    const std::size_t length = c >= 0xF0 && c <= 0xF7 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    std::size_t whole = 1;
    // Counts the continuation bytes really there: E2 82 at the end gives 2 of 3, so E2 passes
    // alone and 82 becomes '?'.
    while (length > 1 && whole < length && i + whole < text.size() && (byte(i + whole) & 0xC0) == 0x80)
      ++whole;
    if (length > 1 && whole == length && c <= 0xF7) {
      // A UTF-8 character: kept, unless it is a C1 control (U+0080 to U+009F).
      if (c == 0xC2 && byte(i + 1) <= 0x9F) out += '?';
      else out.append(text, i, length);
      i += length - 1;
      continue;
    }
    // Any other byte alone: 0x80 to 0x9F is a C1 control on an 8-bit terminal.
    out += c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) ? '?' : static_cast<char>(c);
  }
  return out;
}

}  // namespace dosinst
