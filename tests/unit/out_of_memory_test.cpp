// Memory that runs out in any command: each allocation of a run of its
// lines fails in turn, and each time the line's memory message ends the
// installation, with no file left open.
#include <gtest/gtest.h>

#include <string>

#include "display/monitor.h"
#include "engine/interpreter.h"
#include "support/failing_new.h"
#include "support/test_run.h"

namespace dosinst {
namespace {

struct Script {
  const char* command;
  const char* lines;  // after "SET 0 APP C:\APP x", line 1
  // Memory that runs out while a script loads is that load's failure.
  const char* load_failure = nullptr;
};

const Script SCRIPTS[] = {
    {"SET", "SET 0 TWO C:\\APP\\TWO Where?\n"},
    {"SET_PATH", "SET_PATH 0 BIN C:\\APP\\BIN Where?\n"},
    {"DIR", "DIR 0 APP\n"},
    {"COPY", "COPY DISK1 README.TXT\n"},
    {"XCOPY", "XCOPY JOINED.DAT\nDISK1 PART.1\ndisk2 PART.2\nEND\n"},
    {"DELETE", "DELETE OLD.TMP\n"},
    {"SCOPY", "SCOPY DISK1 WORDS.PAK WORDS.TXT\n"},
    {"DRIVER", "DRIVER DISK1\n"},
    {"EXECUTE", "EXECUTE DISK1 SETUP.EXE #APP @README.TXT\n"},
    {"RUN", "RUN DISK1 echo done > @LOG.TXT\n"},
    {"CONTINUE", "CONTINUE DISK2 PART2.TXT\n", "\n    File <PART2.TXT> open error (read)\n"},
};

// The machine of every run, its script loaded and the monitor chosen; the
// lines' allocations are all that is counted.
struct Machine : testing::TestRun<> {
  explicit Machine(const Script& script) {
    dos.put_file("A:\\INSTALL.TXT", std::string("SET 0 APP C:\\APP x\n") + script.lines);
    dos.put_file("A:\\README.TXT", std::string(40000, 'r'));
    dos.put_file("A:\\PART.1", "one");
    dos.put_file("A:\\WORDS.PAK", std::string("\x02"
                                              "abc\xfe"
                                              "d",
                                              6));
    dos.put_file("A:\\SETUP.EXE", "x");
    dos.put_file(std::string("A:\\") + monitor_table[1].driver_file, "driver");
    dos.put_file("C:\\APP\\OLD.TMP", "old");
    dos.insert_disk(1);
    dos.put_file("A:\\PART.2", "two");
    dos.put_file("A:\\PART2.TXT", "COPY DISK2 PART.2\n");
    dos.insert_disk(0);
    dos.input = "\n\ny\ny\n";  // the defaults of the SET lines; yes to a directory to make
    run.display.monitor_index = 1;
    run.display.driver_enabled = true;
    EXPECT_TRUE(run.script.restart(dos, START_SCRIPT));
  }
};

TEST(OutOfMemory, EveryAllocationOfEveryCommandEndsInTheMemoryMessage) {
  for (const Script& script : SCRIPTS) {
    {
      Machine whole(script);
      ASSERT_EQ(run_script_lines(whole.run), EXIT_COMPLETE) << script.command << ": " << whole.dos.output;
    }
    int failures = 0;
    for (std::size_t n = 1;; ++n) {
      ASSERT_LT(n, 100000u) << script.command;
      Machine m(script);
      const std::size_t before = m.dos.output.size();
      testing::fail_allocation(n);
      const int status = run_script_lines(m.run);
      const bool failed = testing::allocation_failed();
      testing::fail_allocation(0);
      if (!failed) {
        EXPECT_EQ(status, EXIT_COMPLETE) << script.command;
        break;
      }
      ++failures;
      const std::string shown = m.dos.output.substr(before);
      EXPECT_EQ(status, EXIT_STOPPED) << script.command << " n=" << n << ": " << shown;
      if (script.load_failure != nullptr && shown.ends_with(script.load_failure)) continue;
      const auto line = shown.rfind("\n    Line ");
      ASSERT_NE(line, std::string::npos) << script.command << " n=" << n << ": " << shown;
      const std::string message = shown.substr(line);
      EXPECT_TRUE(message == "\n    Line 1 : not enough memory\n" ||
                  message == "\n    Line 2 : not enough memory\n")
          << script.command << " n=" << n << ": " << message;
      EXPECT_EQ(m.dos.open_handles(), 0) << script.command << " n=" << n;
    }
    EXPECT_GT(failures, 1) << script.command;
  }
}

}  // namespace
}  // namespace dosinst
