// The last resort of the programs' main functions.
#include "escaped.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace dosinst {
namespace {

// Throws values of different types inside a catch-all and compares what report_escaped writes to
// standard error, and the status it returns, with fixed texts. The call is made from the handler,
// while the exception is still current.
template <class Throw>
std::string reported(Throw thrower, int& status) {
  ::testing::internal::CaptureStderr();
  try {
    thrower();
  } catch (...) {
    status = report_escaped("prog");
  }
  return ::testing::internal::GetCapturedStderr();
}

TEST(Escaped, EachKindNamedWithTheProgram) {
  int status = 0;
  EXPECT_EQ(reported([] { throw std::bad_alloc(); }, status), "prog: not enough memory\n");
  EXPECT_EQ(status, EXIT_ESCAPED);
  // Cleared so that the second call has to set the status itself.
  status = 0;
  EXPECT_EQ(reported([] { throw std::length_error("vector"); }, status), "prog: internal error: vector\n");
  EXPECT_EQ(status, EXIT_ESCAPED);
  EXPECT_EQ(reported([] { throw 7; }, status), "prog: internal error\n");
  EXPECT_NE(EXIT_ESCAPED, 0);
}

}  // namespace
}  // namespace dosinst
