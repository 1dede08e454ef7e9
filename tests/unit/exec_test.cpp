// EXECUTE and RUN: reading the line, the "@" and "#" expansions, the limits
// and the order of the disk check, on the in-memory machine.
#include <gtest/gtest.h>

#include "exec/execute.h"
#include "platform/pc/simulated_pc.h"
#include "support/failing_new.h"
#include "support/memory_dos.h"
#include "support/test_run.h"

namespace dosinst {
namespace {

using testing::MemoryDos;
using Args = std::vector<std::string>;

struct Exec : ::testing::Test, testing::TestRun<> {
  Outcome execute(const std::string& parameters) { return command("EXECUTE", parameters, 7); }
  Outcome run_line(const std::string& parameters) { return command("RUN", parameters, 7); }
};

TEST_F(Exec, ArgumentVectorFromTheLine) {
  define("APP", "C:\\APP");
  // A second APP that must stay unseen: "#app" below still gives C:\APP, so the first definition
  // of a name wins, while "@" follows the last variable defined.
  define("APP", "C:\\SECOND");
  define("TOOLS", "C:\\TOOLS");  // the current target
  const std::string w19(19, 'w');
  struct Row {
    const char* what;
    std::string parameters;
    Args argv;
  } rows[] = {
      {"label and program only", "DISK1 setup.exe", {"setup.exe"}},
      {"label compared in any case", "disk1 setup", {"setup"}},
      {"@ program in the current target", "DISK1 @setup.exe", {"C:\\TOOLS\\setup.exe"}},
      {"@ and # arguments",
       "DISK1 prog @data @ #app #Tools plain",
       {"prog", "C:\\TOOLS\\data", "C:\\TOOLS\\", "C:\\APP", "C:\\TOOLS", "plain"}},
      {"@ comes before #", "DISK1 prog @#app", {"prog", "C:\\TOOLS\\#app"}},
      {"blanks repeated and trailing", "DISK1 prog   a    b   ", {"prog", "a", "b"}},
      {"any white space separates", "DISK1\tprog\ta\tb\v\fc\r \t", {"prog", "a", "b", "c"}},
      {"ten arguments",
       "DISK1 p 1 2 3 4 5 6 7 8 9 10",
       {"p", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
      {"widest program word", "DISK1 " + w19, {w19}},
  };
  for (const auto& r : rows) {
    // Emptied for each row, since the comparison expects exactly one started program.
    dos.started.clear();
    EXPECT_EQ(execute(r.parameters), Outcome::go_on) << r.what;
    EXPECT_EQ(dos.started, std::vector<Args>{r.argv}) << r.what;
  }
  EXPECT_EQ(dos.output, "") << "the right disk is checked silently";
}

TEST_F(Exec, AtBeforeAnyVariableNamesTheRoot) {
  // With nothing defined, only the backslash that joins target and name is left, so a lone "@"
  // becomes "\".
  EXPECT_EQ(execute("DISK1 @setup @data @"), Outcome::go_on);
  EXPECT_EQ(dos.started, (std::vector<Args>{{"\\setup", "\\data", "\\"}}));
}

TEST_F(Exec, WidestLabelReachesTheDiskCheck) {
  const std::string l99(99, 'L');
  // This outcome also shows that the label was accepted, because a refused line gives
  // Outcome::stop without a prompt.
  EXPECT_EQ(execute(l99 + " p"), Outcome::exit_user) << "no key can come at the prompt";
  EXPECT_EQ(dos.output, "\nInsert floppy disk \"" + l99 + "\" and press Enter (Esc - exit)\n");
}

TEST_F(Exec, WidestProgramPath) {
  define("APP", "C:\\" + std::string(86, 'p'));  // 89 characters, + "\\" + 9 = 99
  EXPECT_EQ(execute("DISK1 @setup.exe"), Outcome::go_on);
  ASSERT_EQ(dos.started.size(), 1u);
  EXPECT_EQ(dos.started[0][0].size(), PROGRAM_PATH_MAX);
  // One letter more makes 89 + 1 + 10 = 100. The word as written has only 11 characters, far below
  // the 19 allowed, so this bound is on the expanded path.
  EXPECT_EQ(execute("DISK1 @setup1.exe"), Outcome::stop);
  EXPECT_EQ(dos.output, "\n    Line 7 : command parametrs are not valid\n");
}

// Every refusal comes before the disk check: the disk in the drive is the
// wrong one and no key can come, so a check would show a prompt.
TEST_F(Exec, RefusalsComeBeforeTheDiskCheck) {
  define("APP", "C:\\APP");
  const std::string params = "\n    Line 7 : command parametrs are not valid\n";
  struct Row {
    const char* what;
    std::string parameters;
    std::string message;
  } rows[] = {
      {"nothing", "", params},
      {"label only", "OTHER   ", params},
      {"label over 99", std::string(100, 'L') + " prog", params},
      {"program word over 19", "OTHER " + std::string(20, 'w'), params},
      {"eleven arguments", "OTHER p 1 2 3 4 5 6 7 8 9 10 11", params},
      {"argument text over 255", "OTHER p " + std::string(256, 'a'), params},
      {"# alone", "OTHER p #", "\n    Line 7 : name <> not present\n"},
      {"unknown name, upper-cased", "OTHER p #app #nope", "\n    Line 7 : name <NOPE> not present\n"},
      {"# name over the name field", "OTHER p #appappapp1", "\n    Line 7 : name <APPAPPAPP1> not present\n"},
  };
  for (const auto& r : rows) {
    for (const char* keyword : {"EXECUTE", "RUN"}) {
      // Both keywords must give the same message, each starting from empty output.
      dos.output.clear();
      EXPECT_EQ(command(keyword, r.parameters, 7), Outcome::stop) << r.what;
      EXPECT_EQ(dos.output, r.message) << r.what;
    }
  }
  EXPECT_TRUE(dos.started.empty());
}

TEST_F(Exec, RunCommandLineLimit) {
  // "p" and ten arguments of 24 characters with their blanks: 251, then 4 more.
  std::string line = "DISK1 p";
  // The label is not counted. "p" and nine times 25 make 226; a last argument of 28 with its blank
  // gives 255, one of 29 gives 256.
  for (int i = 0; i < 9; ++i) line += " " + std::string(24, 'a');
  EXPECT_EQ(run_line(line + " " + std::string(28, 'b')), Outcome::go_on) << "255 characters";
  EXPECT_EQ(run_line(line + " " + std::string(29, 'b')), Outcome::stop) << "256 characters";
  EXPECT_EQ(dos.output, "\n    Line 7 : command parametrs are not valid\n");
  ASSERT_EQ(dos.started.size(), 1u);
  EXPECT_EQ(dos.started[0].size(), 12u) << "the interpreter, the program and ten arguments";
  EXPECT_EQ(dos.started[0][0], "interpreter");

  // The limit is on the expanded words; EXECUTE has no command line to bound.
  define("APP", "C:\\" + std::string(200, 't'));
  EXPECT_EQ(run_line("DISK1 p @a"), Outcome::go_on);
  // Each "@" word expands to 203 + 1 + 1 = 205 characters, so one gives 207 with "p" and its
  // blank, and two give 413.
  EXPECT_EQ(run_line("DISK1 p @a @b"), Outcome::stop);
  // The arguments expand to 411 characters and still pass, so the 255 bound that EXECUTE does have
  // is on the argument text as written.
  EXPECT_EQ(execute("DISK1 p @a @b"), Outcome::go_on);
  EXPECT_EQ(dos.started.size(), 3u);
}

TEST_F(Exec, RunHandsTheExpandedWordsToTheInterpreter) {
  define("APP", "C:\\APP");
  // The redirection is passed on as an ordinary word, left for the interpreter to act on.
  EXPECT_EQ(run_line("DISK1 @inst.bat #app  >out.txt "), Outcome::go_on);
  EXPECT_EQ(dos.started, (std::vector<Args>{{"interpreter", "C:\\APP\\inst.bat", "C:\\APP", ">out.txt"}}));
}

TEST_F(Exec, DiskAskedForAfterTheArguments) {
  define("APP", "C:\\APP");
  // Any key but Esc goes on, not just Enter.
  dos.input = "x";
  EXPECT_EQ(execute("disk2 setup #app"), Outcome::go_on);
  EXPECT_EQ(dos.output, "\nInsert floppy disk \"DISK2\" and press Enter (Esc - exit)\n");
  EXPECT_EQ(dos.started, (std::vector<Args>{{"setup", "C:\\APP"}}));

  dos.output.clear();
  dos.input = "\x1b";
  // The first call has consumed a key, so the position must go back for the Esc to be read.
  dos.input_pos = 0;
  // DISK1 passes silently in other tests but is asked for here: after the answered prompt DISK2
  // counts as the disk in the drive.
  EXPECT_EQ(run_line("DISK1 setup"), Outcome::exit_user);
  EXPECT_EQ(dos.output, "\nInsert floppy disk \"DISK1\" and press Enter (Esc - exit)\n");
  EXPECT_EQ(dos.started.size(), 1u) << "nothing started after Esc";
}

TEST_F(Exec, ExitStatusIgnoredStartFailureStops) {
  define("APP", "C:\\APP");
  dos.start_result = 3;
  EXPECT_EQ(execute("DISK1 setup"), Outcome::go_on);
  EXPECT_EQ(run_line("DISK1 setup a"), Outcome::go_on);
  EXPECT_EQ(dos.output, "");

  // A negative result means the program could not be started, unlike the 3 above, which is its own
  // exit status.
  dos.start_result = -1;
  EXPECT_EQ(execute("DISK1 @setup a b"), Outcome::stop);
  EXPECT_EQ(run_line("DISK1 @tool a b"), Outcome::stop);
  // The message names the expanded program without its arguments, and for RUN the program, not the
  // interpreter.
  EXPECT_EQ(dos.output,
            "\n    Line 7 : error of execute program <C:\\APP\\setup>\n"
            "\n    Line 7 : error of execute program <C:\\APP\\tool>\n");
}

TEST_F(Exec, ArgumentCopyWithoutMemory) {
  // Words too long to be kept inside a string, so that every copy allocates;
  // the third allocation of their size fails while the arguments are read.
  // What was allocated before is given back (the leak check of the sanitizer
  // build sees it otherwise).
  const std::string word(40, 'a');
  const std::string parameters = "OTHER p " + word + " " + word + " " + word + " " + word;
  // Armed only after the strings above are built, as their own allocations would otherwise be
  // counted.
  testing::fail_allocation(3, word.size());
  const Outcome outcome = execute(parameters);
  // Disarmed before the checks, which may allocate too; that is why the outcome is kept in a
  // variable first.
  testing::fail_allocation(0);
  EXPECT_EQ(outcome, Outcome::stop);
  EXPECT_EQ(dos.output, "\n    Line 7 : not enough memory\n");
  EXPECT_TRUE(dos.started.empty());
}

}  // namespace
}  // namespace dosinst
