// The last resort of each program's main: what escaped every handler is
// named on standard error and ends the program with a status, never a crash.
#pragma once

#include <cstdio>
#include <exception>
#include <new>

namespace dosinst {

constexpr int EXIT_ESCAPED = 2;

// Called in a catch (...) block: names the exception being handled, with
// `program` in front, and returns the exit status.
inline int report_escaped(const char* program) noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: not enough memory\n", program);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: internal error: %s\n", program, e.what());
  } catch (...) {
    std::fprintf(stderr, "%s: internal error\n", program);
  }
  return EXIT_ESCAPED;
}

}  // namespace dosinst
