// Install variables, the path question and the free-space test on the
// in-memory machine.
#include <gtest/gtest.h>

#include "support/memory_dos.h"
#include "support/test_run.h"
#include "vars/path_prompt.h"
#include "vars/vars.h"

namespace dosinst {
namespace {

using testing::MemoryDos;

using Machine = testing::TestRun<>;

// Runs the SET, SET_PATH and DIR commands, the path question and the room check on a machine held
// in memory, and compares outcomes, printed text and the table of variables. A test queues the
// answers in m.dos.input and sets the environment before it runs a command, then reads
// m.dos.output and m.run.vars.rows. The number passed last is the script line that error messages
// name. Each test, and each row of the room table, starts with a new Machine, so no output or
// variable carries over.
std::string room_message(long long available, long long needed) {
  return "\n    Line 7 : there isn't enough room on disk\n              available " +
         std::to_string(available) + " bytes; Neaded " + std::to_string(needed) + " bytes\n";
}

TEST(CheckRoom, FreeMustExceedTheRequiredSize) {
  // Equal is not enough: 1000 free bytes fail for a size of 1000 and 1001 pass. Text without a
  // number counts as 0, which 0 free bytes do not exceed, while -1 passes even on a full disk. The
  // large rows go beyond 32 bits, and ~0 must not turn into -1 when compared with a signed size.
  struct Row {
    std::uint64_t free;
    const char* size;
    bool passes;
  } rows[] = {
      {1000, "1000", false},
      {1001, "1000", true},
      {0, "0", false},
      {0, "-1", true},
      {0, "not a number", false},
      {5368709120ull, "5368709119", true},
      {5368709120ull, "5368709120", false},
      {~0ull, "9223372036854775806", true},
  };
  for (const auto& r : rows) {
    Machine m;
    m.dos.drive_volume('C').free = r.free;
    const auto outcome = check_room(m.dos, "c:\\APP", size_value(r.size), 7);
    EXPECT_EQ(outcome, r.passes ? Outcome::go_on : Outcome::stop) << r.free << " free, size " << r.size;
    if (!r.passes) {
      EXPECT_EQ(m.dos.output, room_message(static_cast<long long>(r.free), size_value(r.size)));
    }
  }
}

TEST(CheckRoom, InvalidDriveHasNoFreeBytes) {
  Machine m;
  EXPECT_EQ(check_room(m.dos, "Q:\\X", 0, 7), Outcome::stop);
  EXPECT_EQ(m.dos.output, room_message(0, 0));
  EXPECT_EQ(check_room(m.dos, "Q:\\X", -1, 7), Outcome::go_on);
  // A path that begins with "@" is on the current drive.
  m.dos.disk(0).free = 10;
  EXPECT_EQ(check_room(m.dos, "@X", 9, 7), Outcome::go_on);
}

TEST(SizeValue, Texts) {
  // Reading stops at the first character that does not fit, so "+12abc" is 12 and "- 5" is 0
  // because a space follows the sign. Values beyond 64 bits stop at the nearest limit instead of
  // wrapping round.
  struct Row {
    const char* text;
    std::int64_t value;
  } rows[] = {{"900", 900},
              {"+12abc", 12},
              {"-40", -40},
              {"abc", 0},
              {"", 0},
              {"- 5", 0},
              {"9223372036854775807", INT64_MAX},
              {"9223372036854775808", INT64_MAX},
              {"99999999999999999999", INT64_MAX},
              {"-9223372036854775808", INT64_MIN},
              {"-99999999999999999999", INT64_MIN}};
  for (const auto& r : rows) EXPECT_EQ(size_value(r.text), r.value) << r.text;
}

TEST(Set, EnvironmentDefaultIsUpperCasedWhereItStands) {
  Machine m;
  m.dos.set_env("APP", "c:\\app");
  m.dos.input = "\n";
  // The value from the environment replaces C:\OTHER as the default and is what %s shows. The
  // empty line queued as the answer accepts it.
  ASSERT_EQ(m.command("SET", "0 app C:\\OTHER Where [%s]", 3), Outcome::go_on);
  EXPECT_EQ(m.dos.env("APP"), "C:\\APP");
  EXPECT_EQ(m.run.vars.rows[0].path, "C:\\APP");
  EXPECT_EQ(m.run.vars.rows[0].name, "APP");
  EXPECT_EQ(m.dos.output, "\nWhere [C:\\APP]\n");
  m.dos.put_file("C:\\APP\\F", "x");
  EXPECT_TRUE(m.dos.file("C:F")) << "the answer is the current directory of C:";
}

TEST(Set, OverlongAnswerIsRefusedAndShownWhole) {
  Machine m;
  const std::string answer = "C:\\" + std::string(300, 'x');
  m.dos.input = answer + "\nC:\\APP\n";
  ASSERT_EQ(m.command("SET_PATH", "0 APP C:\\APP ?", 3), Outcome::go_on);
  EXPECT_EQ(m.dos.output, "\n?\n    Invalid path <" + answer + ">\n\n\n?\n");
  EXPECT_EQ(m.run.vars.rows[0].kind, VarKind::KIND_SET_PATH);
  EXPECT_EQ(m.run.vars.rows[0].path, "C:\\APP");
}

TEST(Set, TwentyFirstDefinitionAsksNothing) {
  Machine m;
  // Definitions of one name do not replace each other: each V takes a row until the table is full.
  // No input is queued yet, so these rows need no answer.
  for (std::size_t i = 0; i < MAX_VARS; ++i) ASSERT_EQ(m.command("SET", "-1 V @ x", i + 1), Outcome::go_on);
  m.dos.input = "C:\\APP\n";
  // The table is checked before the question is asked. An answer is waiting, yet the output holds
  // the error alone.
  EXPECT_EQ(m.command("SET", "0 V C:\\APP ask", 21), Outcome::stop);
  EXPECT_EQ(m.dos.output, "\n    Line 21 : command parametrs are not valid\n");
  EXPECT_EQ(m.run.vars.rows.size(), MAX_VARS);
  EXPECT_EQ(m.command("DIR", "0 V", 22), Outcome::stop);
  EXPECT_EQ(m.run.vars.rows.size(), MAX_VARS);
}

TEST(Dir, LookupOrder) {
  Machine m;
  m.dos.input = "C:\\APP\n";
  ASSERT_EQ(m.command("SET", "0 APP C:\\APP ?", 1), Outcome::go_on);
  // Set after the SET command, so that the table and the environment disagree and the lookup below
  // shows which one wins.
  m.dos.set_env("APP", "C:\\FROMENV");
  m.dos.set_env("OTHER", "relative\\as is");
  ASSERT_EQ(m.command("DIR", "0 app", 2), Outcome::go_on);
  ASSERT_EQ(m.command("DIR", "-1 other words", 3), Outcome::go_on);
  ASSERT_EQ(m.run.vars.rows.size(), 3u);
  EXPECT_EQ(m.run.vars.rows[1].path, "C:\\APP") << "the table comes before the environment";
  EXPECT_EQ(m.run.vars.rows[1].kind, VarKind::KIND_DIR);
  EXPECT_EQ(m.run.vars.rows[2].path, "relative\\as is");
  // The target follows the newest row, while the install directory stays at C:\APP, unmoved by the
  // DIR with -1.
  EXPECT_EQ(m.run.vars.current_target(), "relative\\as is");
  EXPECT_EQ(m.run.vars.install_directory(), "C:\\APP");
  EXPECT_EQ(find_first_var(m.run.vars, "APP"), &m.run.vars.rows[0]);
  EXPECT_EQ(find_latest_var(m.run.vars, "APP"), &m.run.vars.rows[1]);
  EXPECT_EQ(find_first_var(m.run.vars, "app"), nullptr) << "names are compared as stored";
}

TEST(PromptPath, DiscardsBeforeEveryAnswerAndStopsAtTheEndOfInput) {
  Machine m;
  std::string destination = "stale";
  // The second line has no line end and nothing follows it, so the question about creating C:\NOPE
  // meets the end of input and is taken as N. With the two paths that makes three discards.
  m.dos.input = "A:\\X\nC:\\NOPE";
  EXPECT_EQ(prompt_path(m.dos, destination, "V", "?", "Q:\\", 9), Outcome::stop);
  EXPECT_EQ(
      m.dos.output,
      "\n?\n    Invalid path <A:\\X>\n\n\n?\n    Directory <C:\\NOPE> does not exist, create? (Y/N)  > N\n"
      "\n    Invalid path <C:\\NOPE>\n\n\n    Line 9 : end of input\n");
  EXPECT_EQ(m.dos.discards, 3);
  // The old content must not survive a stop, or a caller could take it for an answer.
  EXPECT_EQ(destination, "");
}

}  // namespace
}  // namespace dosinst
