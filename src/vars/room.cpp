// The free-space test of SET, SET_PATH and DIR.
#include <limits>

#include "platform/dos_path.h"
#include "platform/streams/output.h"
#include "vars/vars.h"

namespace dosinst {

// Reads an optional sign and then digits up to the first other character, so "12K" gives 12 and a
// text without digits gives 0. Values out of range stick at the nearest limit.
std::int64_t size_value(const char* text) {
  constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
  const char* p = text;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // Accumulate as a negative number so that the smallest value fits too.
  std::int64_t value = 0;
  bool saturated = false;
  for (; *p >= '0' && *p <= '9'; ++p) {
    const int digit = *p - '0';
    // The division rounds toward zero, which makes the bound exact: at -922337203685477580 a
    // further digit 8 still fits, a 9 does not.
    if (value < (std::numeric_limits<std::int64_t>::min() + digit) / 10) {
      saturated = true;
      break;
    }
    value = value * 10 - digit;
  }
  if (saturated) return negative ? std::numeric_limits<std::int64_t>::min() : largest;
  if (negative) return value;
  // The smallest value has no positive counterpart, so negating it would overflow.
  return value == std::numeric_limits<std::int64_t>::min() ? largest : -value;
}

std::int64_t free_bytes(Dos& dos, int drive) {
  std::uint64_t bytes = 0;
  // A drive that cannot tell its space counts as full.
  if (!dos.free_space(drive, bytes)) return 0;
  constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return static_cast<std::int64_t>(bytes > largest ? largest : bytes);
}

Outcome check_room(Dos& dos, const char* path, std::int64_t required, long line) {
  const int drive = drive_number(path[0]);
  const std::int64_t free = free_bytes(dos, drive);
  // Strictly more is needed: 1000 bytes free do not satisfy a required 1000.
  if (free > required) return Outcome::go_on;
  say(dos,
      "\n    Line %ld : there isn't enough room on disk\n              available %lld bytes; Neaded %lld "
      "bytes\n",
      line, static_cast<long long>(free), static_cast<long long>(required));
  return Outcome::stop;
}

}  // namespace dosinst
