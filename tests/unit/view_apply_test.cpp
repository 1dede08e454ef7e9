// What a program changed through its copy-on-write view, applied to a drive
// through the logged machine: on memory drives, the upper layer a memory
// drive too, the changes checked as a whole, applied in order, logged with
// the program that made them and taken back by undo.
#include "platform/view/view_apply.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/host/logging_dos.h"
#include "platform/host/run_log.h"
#include "platform/host/undo.h"
#include "support/memory_dos.h"

namespace dosinst {
namespace {

namespace fs = std::filesystem;
using Kind = ViewChangeKind;

// Stages the file changes of a program, applies them to a memory drive through the logging
// machine, and checks the drive, the error text, the run log and undo. SetUp opens a real log
// file, fills drive C and keeps a copy of its nodes in before_. A test then describes the changes
// with add or stage_program, which fill changes_ and the upper layer together, and calls apply.
// The log connects the two halves: apply writes to it through logging_, and undo works from what
// is read back, taking old contents from kept_.
struct ViewApply : ::testing::Test {
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char templ[] = "/tmp/dosinst-view-apply-XXXXXX";
    ASSERT_NE(::mkdtemp(templ), nullptr);
    dir_ = templ;
    std::string error;
    ASSERT_TRUE(log_.create((dir_ / "run.log").string(), error)) << error;
    // The start names the drives undo may act on.
    log_.write(JsonObject().text("event", "start").texts("roots", {"C:memory"}));
    dos_.add_disk({"DISK1"});
    dos_.add_drive('C');
    // The files go straight into dos_, past logging_, so the log holds just the start line when a
    // test begins.
    dos_.put_file("C:\\EDIT.TXT", "old text");
    dos_.put_file("C:\\GONE.TXT", "gone soon");
    dos_.put_file("C:\\OLD\\A.TXT", "a");
    auto& nodes = dos_.drive_volume('C').nodes;
    nodes["EDIT.TXT"].attributes = 0751;
    // An uncommon mode and fixed times, so undo has to put back these exact values and cannot pass
    // by leaving defaults.
    nodes["EDIT.TXT"].modified = 1234567890123456789;
    nodes["GONE.TXT"].modified = 42;
    // Copied last, so that the copy includes the mode and times set above.
    before_ = nodes;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A change, and its content in the upper layer for a write.
  void add(Kind kind, std::vector<std::string> parts, const std::string& content = "", bool existed = false) {
    ViewChange change;
    change.kind = kind;
    change.parts = parts;
    change.existed = existed;
    if (kind == Kind::write_file) {
      // The parts become the key of the upper layer: NEW and N.TXT give NEW\N.TXT, without a drive
      // letter. The change and its content must agree on this name, or the content is not found
      // when the change is applied.
      std::string key;
      for (const auto& p : parts) key += (key.empty() ? "" : "\\") + p;
      upper_.put_file(key, content);
      change.size = content.size();
      changes_.bytes_written += content.size();
    }
    changes_.changes.push_back(change);
  }
  // What a program did: rewrote a file, deleted one, removed a directory
  // with its file, made a directory with a new file in it.
  void stage_program() {
    // The order matters: A.TXT goes before its directory OLD, which must be empty to be removed,
    // and NEW is made before the file inside it.
    add(Kind::remove_file, {"GONE.TXT"});
    add(Kind::remove_file, {"OLD", "A.TXT"});
    add(Kind::remove_dir, {"OLD"});
    add(Kind::write_file, {"EDIT.TXT"}, "old text, more", true);
    add(Kind::make_dir, {"NEW"});
    add(Kind::write_file, {"NEW", "N.TXT"}, "new");
  }
  // Errors are printed to stderr, so the call is captured and the text handed back. The argument
  // is overwritten each time and is empty if nothing was printed.
  bool apply(std::string& error) {
    ::testing::internal::CaptureStderr();
    const bool ok = apply_view_changes(logging_, 'C', upper_, changes_, "C:\\SETUP.EXE");
    error = ::testing::internal::GetCapturedStderr();
    return ok;
  }
  std::string log_text() {
    std::ifstream in(dir_ / "run.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool drive_as_before() {
    const auto& after = dos_.drive_volume('C').nodes;
    // With equal counts, finding every old key below also proves that no new file or directory was
    // left behind.
    if (after.size() != before_.size()) return false;
    for (const auto& [key, node] : before_) {
      const auto it = after.find(key);
      if (it == after.end() || it->second.data != node.data || it->second.dir != node.dir ||
          it->second.attributes != node.attributes || it->second.modified != node.modified)
        return false;
    }
    return true;
  }

  fs::path dir_;
  RunLog log_;
  testing::MemoryDos dos_;
  testing::MemoryDrive kept_;
  testing::MemoryDrive upper_;
  // Declared after the three members it refers to, because members are built in order of
  // declaration and destroyed in reverse.
  LoggingDos logging_{dos_, kept_, log_};
  ViewChanges changes_;
  std::map<std::string, testing::MemoryDrive::Node> before_;
};

TEST_F(ViewApply, EveryChangeIsLoggedAsTheProgramsAndUndoTakesItBackTimesAndModesIncluded) {
  stage_program();
  std::string error;
  ASSERT_TRUE(apply(error)) << error;
  EXPECT_EQ(error, "");
  EXPECT_EQ(dos_.file("C:\\EDIT.TXT"), "old text, more");
  EXPECT_EQ(dos_.file("C:\\NEW\\N.TXT"), "new");
  EXPECT_FALSE(dos_.file("C:\\GONE.TXT"));
  EXPECT_FALSE(dos_.is_dir("C:\\OLD"));
  log_.write(
      JsonObject().text("event", "program_started").text("dos", "C:\\SETUP.EXE").boolean("view", true));

  // Every change is a line of its own, in order, marked with the program.
  std::vector<std::string> events;
  RunRecord record;
  ASSERT_EQ(read_run_log((dir_ / "run.log").string(), record), 0);
  for (const auto& m : record.events) {
    const std::string event = m.at("event").text;
    // The test writes these two events itself, outside apply, so they carry no "by".
    if (event == "start" || event == "program_started") continue;
    ASSERT_EQ(m.count("by"), 1u) << event;
    EXPECT_EQ(m.at("by").text, "C:\\SETUP.EXE");
    events.push_back(event + " " + m.at("at").text);
  }
  // Six changes give eight lines, as each write is logged once when the file is opened and again
  // when it is done: replaced if it was there before, created if not.
  EXPECT_EQ(events, (std::vector<std::string>{"file_deleted C:\\GONE.TXT", "file_deleted C:\\OLD\\A.TXT",
                                              "directory_removed C:\\OLD", "file_opened C:\\EDIT.TXT",
                                              "file_replaced C:\\EDIT.TXT", "directory_created C:\\NEW",
                                              "file_opened C:\\NEW\\N.TXT", "file_created C:\\NEW\\N.TXT"}));

  // A program seen through a view leaves nothing outside the log.
  const UndoPlan plan = plan_undo(record);
  EXPECT_TRUE(plan.programs.empty());
  ::testing::internal::CaptureStdout();
  const bool all = act_undo(
      plan, [this](char letter) { return dos_.drive(letter - 'A' + 1); }, kept_, "KEPT");
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(all) << printed;
  // Removed directories come back first, so A.TXT has a place to return to. The files follow from
  // the newest change to the oldest, and the created directory goes last, when it is empty again.
  EXPECT_EQ(printed,
            "restored directory C:\\OLD\n"
            "removed C:\\NEW\\N.TXT\nrestored C:\\EDIT.TXT\nrestored C:\\OLD\\A.TXT\nrestored C:\\GONE.TXT\n"
            "removed directory C:\\NEW\n");
  EXPECT_TRUE(drive_as_before());
}

TEST_F(ViewApply, AProgramWithoutAViewStaysOutsideTheLog) {
  RunRecord record;
  // A start counts as outside the log unless it says "view":true: A.EXE says false and B.EXE says
  // nothing, so both are listed, and C.EXE is not.
  for (const char* line :
       {R"({"event":"start"})", R"({"event":"program_started","dos":"C:\\A.EXE","view":false})",
        R"({"event":"program_started","dos":"C:\\B.EXE"})",
        R"({"event":"program_started","dos":"C:\\C.EXE","view":true})"}) {
    record.events.emplace_back();
    ASSERT_TRUE(json_parse_object(line, record.events.back())) << line;
  }
  EXPECT_EQ(plan_undo(record).programs, (std::vector<std::string>{"C:\\A.EXE", "C:\\B.EXE"}));
}

TEST_F(ViewApply, OneChangeThatCannotBeAppliedKeepsThemAllFromTheDrive) {
  struct Case {
    const char* what;
    std::function<void(ViewApply&)> stage;
    const char* message;
  };
  // Each stage runs after stage_program, so valid changes stand in the list with the bad one and a
  // check made only while applying would already have altered the drive.
  const Case cases[] = {
      {"a name beyond 8.3",
       [](ViewApply& t) {
         t.add(Kind::write_file, {"NEW", "LONGNAME1.TXT"}, "x");
       },
       "dosinst: C:\\NEW\\LONGNAME1.TXT: a name DOS cannot hold; nothing C:\\SETUP.EXE changed on C: is "
       "applied\n"},
      {"a name with a plus", [](ViewApply& t) { t.add(Kind::make_dir, {"A+B"}); },
       "dosinst: C:\\A+B: a name DOS cannot hold; nothing C:\\SETUP.EXE changed on C: is applied\n"},
      {"a step out",
       [](ViewApply& t) {
         t.add(Kind::write_file, {"..", "EVIL.TXT"}, "x");
       },
       "dosinst: C:\\..\\EVIL.TXT: a path out of the drive; nothing C:\\SETUP.EXE changed on C: is "
       "applied\n"},
      {"a content gone", [](ViewApply& t) { t.upper_.nodes.erase("NEW\\N.TXT"); },
       "dosinst: C:\\NEW\\N.TXT: a content that cannot be read; nothing C:\\SETUP.EXE changed on C: is "
       "applied\n"},
      {"more than the free space",
       [](ViewApply& t) {
         // The rewrite adds 6 bytes, the new file 3, the new large one 100.
         t.add(Kind::write_file, {"NEW", "BIG.DAT"}, std::string(100, 'b'));
         // One byte short: 6 + 3 + 100 is 109. The 10 bytes of the two deleted files are not set
         // against that, or the changes would fit.
         t.dos_.drive_volume('C').free = 108;
       },
       "dosinst: C:\\: more than the free space of the drive; nothing C:\\SETUP.EXE changed on C: is "
       "applied\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases share one fixture, so the staged changes and the upper layer are cleared. The
    // drive and the log are not reset, as each refusal must leave them untouched for the next
    // case.
    changes_ = ViewChanges{};
    upper_.nodes.clear();
    stage_program();
    c.stage(*this);
    std::string error;
    EXPECT_FALSE(apply(error));
    EXPECT_EQ(error, c.message);
    EXPECT_TRUE(drive_as_before());
    // Only the start line may be there: a refused set must not log even the opening of a file.
    EXPECT_EQ(log_text(), "{\"event\":\"start\",\"roots\":[\"C:memory\"]}\n");
  }
  // What fits exactly is applied.
  changes_ = ViewChanges{};
  upper_.nodes.clear();
  stage_program();
  add(Kind::write_file, {"NEW", "BIG.DAT"}, std::string(100, 'b'));
  dos_.drive_volume('C').free = 109;
  std::string error;
  // 109 bytes needed and 109 free is accepted.
  EXPECT_TRUE(apply(error)) << error;
}

TEST_F(ViewApply, AFailureWhileApplyingIsNamedAndWhatWentBeforeStaysInTheLog) {
  stage_program();
  // The rewrite is the fourth change, so three deletions are done before it fails, and NEW and its
  // file must not follow.
  dos_.fail_open("C:\\EDIT.TXT");
  std::string error;
  EXPECT_FALSE(apply(error));
  EXPECT_EQ(
      error,
      "dosinst: C:\\EDIT.TXT: cannot be changed as C:\\SETUP.EXE changed it; the changes before it stay "
      "applied\n");
  EXPECT_FALSE(dos_.file("C:\\GONE.TXT"));
  EXPECT_TRUE(dos_.file("C:\\NEW\\N.TXT") == std::nullopt);
  // The lines after the program's changes are the script's own again.
  ASSERT_TRUE(logging_.make_dir("C:\\LATER"));
  const std::string text = log_text();
  EXPECT_NE(text.find("\"by\":\"C:\\\\SETUP.EXE\""), std::string::npos);
  // The last '{' begins the last line of the log, the one for C:\LATER, which must have no "by".
  EXPECT_EQ(text.substr(text.rfind('{')).find("\"by\""), std::string::npos);
}

}  // namespace
}  // namespace dosinst
