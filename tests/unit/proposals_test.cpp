// The start-up file proposals when they cannot be written as they should.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/proposals.h"
#include "support/memory_dos.h"
#include "support/test_run.h"

namespace dosinst {
namespace {

using testing::MemoryDos;

// The tests run write_config_proposals on an in-memory DOS machine and check its result, the exact
// messages, the contents of both files and that no handle stays open. Each Machine gets an install
// directory and the variable APP, which becomes the "set" line of autoexec.new, while the text of
// config.new is the same in all cases. Failures are injected before propose() is called, because
// the call does all the writing at once.
const std::string CONFIG = "\r\nBUFFERS = 15\r\nFILES = 25\r\n";

struct Machine : testing::TestRun<> {
  explicit Machine(const std::string& install_dir = "C:\\APP") {
    dos.put_dir(install_dir);
    define("APP", install_dir, VarKind::KIND_SET);
  }
  bool propose() { return write_config_proposals(dos, run.vars, run.display); }
  // Gives nullopt for a file that does not exist, so a test can tell "never created" from "created
  // but empty".
  std::optional<std::string> file(const std::string& dir, const char* name) {
    return dos.file(dir + "\\" + name);
  }
};

// The name must be spelled as the program builds it, directory and lower-case file name, since the
// whole output is compared.
std::string unwritten(const std::string& name) { return "\n    File <" + name + "> open error (write)\n"; }

TEST(Proposals, ReplacesOlderFilesWhole) {
  Machine m;
  // Both old files are far longer than the proposals (28 and 23 bytes), so a write without
  // truncation would leave a tail of x or y. The upper-case AUTOEXEC.NEW must be found as the same
  // file.
  m.dos.put_file("C:\\APP\\config.new", std::string(500, 'x'));
  m.dos.put_file("C:\\APP\\AUTOEXEC.NEW", std::string(500, 'y'));
  EXPECT_TRUE(m.propose());
  EXPECT_EQ(m.file("C:\\APP", "config.new"), CONFIG);
  EXPECT_EQ(m.file("C:\\APP", "autoexec.new"), "set APP=C:\\APP\r\nPATH=\r\n");
  EXPECT_EQ(m.dos.output, "");
  EXPECT_EQ(m.dos.open_handles(), 0);
}

TEST(Proposals, AFileThatHoldsTheProposalAlreadyIsLeftAsItIs) {
  const std::string autoexec = "set APP=C:\\APP\r\nPATH=\r\n";
  Machine m;
  // The proposal of an earlier run, and one with more after the proposal.
  m.dos.put_file("C:\\APP\\config.new", CONFIG);
  // The file begins with the right text but is longer, so it does not count as already holding the
  // proposal. It is truncated for rewriting, nothing fits, and it ends up empty.
  m.dos.put_file("C:\\APP\\autoexec.new", autoexec + "more");
  m.dos.drive_volume('C').room = 0;  // nothing more fits: only what is not written succeeds
  EXPECT_FALSE(m.propose());
  EXPECT_EQ(m.dos.output, unwritten("C:\\APP\\autoexec.new"));
  // Had this file been opened for rewriting, the full disk would have left it empty too.
  EXPECT_EQ(m.file("C:\\APP", "config.new"), CONFIG);
  EXPECT_EQ(m.file("C:\\APP", "autoexec.new"), "");
  EXPECT_EQ(m.dos.open_handles(), 0);
}

TEST(Proposals, AFileThatCannotBeWrittenIsReportedAndTheOtherIsStillWritten) {
  const std::string autoexec = "set APP=C:\\APP\r\nPATH=\r\n";
  struct Row {
    const char* what;
    const char* fail_open;
    const char* fail_close;
    // Bytes that can still be written to drive C, with nullopt for no limit. With CONFIG.size() +
    // 5, config.new takes its 28 bytes and autoexec.new gets only "set A".
    std::optional<std::uint64_t> room;
    std::string output;
    // Here nullopt means that the file must not exist, and "" that it was created but received
    // nothing. A failed close keeps the full content and still counts as a failure.
    std::optional<std::string> config, autoexec;
  } rows[] = {
      {"config.new cannot be created", "C:\\APP\\CONFIG.NEW", nullptr, std::nullopt,
       unwritten("C:\\APP\\config.new"), std::nullopt, autoexec},
      {"autoexec.new cannot be created", "C:\\APP\\autoexec.new", nullptr, std::nullopt,
       unwritten("C:\\APP\\autoexec.new"), CONFIG, std::nullopt},
      {"the disk fills up in autoexec.new", nullptr, nullptr, CONFIG.size() + 5,
       unwritten("C:\\APP\\autoexec.new"), CONFIG, autoexec.substr(0, 5)},
      {"the disk is full", nullptr, nullptr, 0,
       unwritten("C:\\APP\\config.new") + unwritten("C:\\APP\\autoexec.new"), "", ""},
      {"closing config.new fails", nullptr, "C:\\APP\\config.new", std::nullopt,
       unwritten("C:\\APP\\config.new"), CONFIG, autoexec},
  };
  for (const auto& r : rows) {
    Machine m;
    if (r.fail_open) m.dos.fail_open(r.fail_open);
    if (r.fail_close) m.dos.fail_close(r.fail_close);
    m.dos.drive_volume('C').room = r.room;
    EXPECT_FALSE(m.propose()) << r.what;
    EXPECT_EQ(m.dos.output, r.output) << r.what;
    EXPECT_EQ(m.file("C:\\APP", "config.new"), r.config) << r.what;
    EXPECT_EQ(m.file("C:\\APP", "autoexec.new"), r.autoexec) << r.what;
    EXPECT_EQ(m.dos.open_handles(), 0) << r.what;
  }
}

TEST(Proposals, NothingIsCutThatWouldExceed255Characters) {
  {
    // "\config.new" fits after 244 characters, "\autoexec.new" does not.
    const std::string dir = "C:\\" + std::string(241, 'd');
    // The directory has 3 + 241 = 244 characters: with "\config.new" (11) the path is 255 long,
    // with "\autoexec.new" (13) it is 257.
    Machine m(dir);
    EXPECT_FALSE(m.propose());
    EXPECT_EQ(m.dos.output, unwritten(dir + "\\autoexec.new"));
    EXPECT_EQ(m.file(dir, "config.new"), CONFIG);
    EXPECT_FALSE(m.file(dir, "autoexec.new"));
  }
  {
    // One character more makes the path of config.new 256 long, so neither file can be named.
    const std::string dir = "C:\\" + std::string(242, 'd');
    Machine m(dir);
    EXPECT_FALSE(m.propose());
    EXPECT_EQ(m.dos.output, unwritten(dir + "\\config.new") + unwritten(dir + "\\autoexec.new"));
    EXPECT_FALSE(m.file(dir, "config.new"));
  }
  // The PATH line: "PATH=" and the value with its semicolon make 255 at most.
  for (std::size_t length : {249u, 250u}) {
    Machine m;
    // For 249 the line is 5 + 249 + 1 = 255 characters, for 250 it is 256.
    m.dos.set_env("PATH", std::string(length, 'p'));
    const bool written = m.propose();
    EXPECT_EQ(m.file("C:\\APP", "config.new"), CONFIG) << length;
    if (length == 249) {
      EXPECT_EQ(m.file("C:\\APP", "autoexec.new"),
                "set APP=C:\\APP\r\nPATH=" + std::string(249, 'p') + ";\r\n");
      EXPECT_TRUE(written);
    } else {
      EXPECT_EQ(m.dos.output, unwritten("C:\\APP\\autoexec.new"));
      // The length has to be checked before the file is opened, or an empty autoexec.new would be
      // left behind.
      EXPECT_FALSE(m.file("C:\\APP", "autoexec.new")) << "not created at all";
      EXPECT_FALSE(written);
    }
  }
}

}  // namespace
}  // namespace dosinst
