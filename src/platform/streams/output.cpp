#include "platform/streams/output.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace dosinst {

void say(Dos& dos, const char* format, ...) {
  char small[512];
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) {
    va_end(again);
    return;
  }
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

}  // namespace dosinst
