// dosinst-check's rows beside the command table; its findings on the
// broken scripts are the case folders of tests/check.
#include <gtest/gtest.h>

#include "engine/command_table.h"
#include "tools/check/set_check.h"

namespace dosinst {
namespace {

TEST(Check, EveryCommandHasACheck) {
  for (const CommandEntry& entry : command_table()) EXPECT_TRUE(has_check(entry.keyword)) << entry.keyword;
}

}  // namespace
}  // namespace dosinst
