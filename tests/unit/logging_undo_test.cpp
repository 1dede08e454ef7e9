// The run log and undo through the drives: on memory drives, which have no
// host paths, every change the installation makes is kept, logged and taken
// back byte for byte.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>

#include "platform/host/logging_dos.h"
#include "platform/host/run_log.h"
#include "platform/host/undo.h"
#include "platform/log/sha256.h"
#include "support/memory_dos.h"

namespace dosinst {
namespace {

namespace fs = std::filesystem;

// Fixture and tests that change files through a logging layer over memory drives, then check that
// undo can put the drives back from the written log and the kept copies. Changes made through
// `logging_` reach `dos_`, with old files copied to `kept_` and events added to `log_`; changes
// made on `dos_` directly stay out of the log, which is how the tests prepare files or play the
// user. Undo reads the log from disk again and works on the drives of `dos_`, so its own steps are
// not logged. The last test needs no fixture and feeds undo a record parsed from literal lines.
class LoggingUndo : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/dosinst-undo-test-XXXXXX";
    ASSERT_NE(::mkdtemp(templ), nullptr);
    dir_ = templ;
    std::string error;
    ASSERT_TRUE(log_.create((dir_ / "run.log").string(), error)) << error;
    // The start names the drives undo may act on.
    log_.write(JsonObject().text("event", "start").texts("roots", {"C:memory"}));
    dos_.add_disk({"DISK1"});
    dos_.add_drive('C');
    // The length is given because the text holds a zero byte, where a plain C string would end: 3
    // + 1 + 5 = 9 bytes.
    dos_.put_file("C:\\APP\\OLD.DAT", std::string("old\0bytes", 9));
    dos_.put_file("C:\\APP\\LOG.TXT", "first line\r\n");
    dos_.put_file("C:\\APP\\GONE.TXT", "gone soon");
    dos_.drive_volume('C').nodes["APP\\OLD.DAT"].attributes = 0755;
    // Taken last, so that the copy holds the attributes set above as well as the data.
    before_ = dos_.drive_volume('C').nodes;
  }
  void TearDown() override {
    // Runs even when SetUp failed; `dir_` is still empty if no directory was made, and then there
    // is nothing to remove.
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  void write(const char* path, OpenMode mode, const std::string& data) {
    const int handle = logging_.open_file(path, mode);
    ASSERT_GE(handle, 0) << path;
    // Opening with write_create leaves old content in place, so a shorter text would keep the old
    // tail without this cut.
    if (mode == OpenMode::write_create) {
      ASSERT_TRUE(logging_.truncate_file(handle));
    }
    ASSERT_EQ(logging_.write_file(handle, data.data(), data.size()), static_cast<long>(data.size()));
    ASSERT_TRUE(logging_.close_file(handle));
  }
  // Runs undo on the log as written; its lines in `printed`.
  bool undo(std::string& printed) {
    RunRecord record;
    if (read_run_log((dir_ / "run.log").string(), record) != 0) return false;
    const UndoPlan plan = plan_undo(record);
    // Flushed before the capture starts, so that earlier output does not end up in `printed`.
    std::fflush(stdout);
    ::testing::internal::CaptureStdout();
    // Drives are numbered from 1 for A, so 'C' - 'A' + 1 asks for drive 3.
    const bool all = act_undo(
        plan, [this](char letter) { return dos_.drive(letter - 'A' + 1); }, kept_, "KEPT");
    printed = ::testing::internal::GetCapturedStdout();
    return all;
  }

  fs::path dir_;
  RunLog log_;
  testing::MemoryDos dos_;
  testing::MemoryDrive kept_;
  // Built from the three members above, so it must stay declared after them: members are
  // initialised in the order of their declaration.
  LoggingDos logging_{dos_, kept_, log_};
  std::map<std::string, testing::MemoryDrive::Node> before_;
};

TEST_F(LoggingUndo, ReplacedAppendedDeletedAndMadeComeBackByteForByte) {
  write("C:\\APP\\OLD.DAT", OpenMode::write_create, "the new content");
  write("C:\\APP\\LOG.TXT", OpenMode::write_append, "appended\r\n");
  ASSERT_TRUE(logging_.delete_file("C:\\APP\\GONE.TXT"));
  ASSERT_TRUE(logging_.make_dir("C:\\APP\\SUB"));
  // A new file in a new directory: nothing older exists to keep, so only the three earlier files
  // count as kept below.
  write("C:\\APP\\SUB\\NEW.TXT", OpenMode::write_create, "made");
  // The files were kept through the drive, whole, before they changed.
  EXPECT_EQ(kept_.nodes.size(), 3u);
  EXPECT_EQ(dos_.file("C:\\APP\\LOG.TXT"), "first line\r\nappended\r\n");

  std::string printed;
  EXPECT_TRUE(undo(printed)) << printed;
  // Files go back newest change first. The directory comes last, though it was made before
  // NEW.TXT, because by then the file in it is gone.
  EXPECT_EQ(printed,
            "removed C:\\APP\\SUB\\NEW.TXT\nrestored C:\\APP\\GONE.TXT\nrestored C:\\APP\\LOG.TXT\n"
            "restored C:\\APP\\OLD.DAT\nremoved directory C:\\APP\\SUB\n");
  const auto& after = dos_.drive_volume('C').nodes;
  // The loop looks only at the old keys; equal sizes add that no new node was left behind.
  ASSERT_EQ(after.size(), before_.size());
  for (const auto& [key, node] : before_) {
    ASSERT_EQ(after.count(key), 1u) << key;
    EXPECT_EQ(after.at(key).data, node.data) << key;
    EXPECT_EQ(after.at(key).attributes, node.attributes) << key;
  }
  // Undone already: a second undo finds everything as it was.
  EXPECT_TRUE(undo(printed));
  EXPECT_EQ(printed, "");
}

// The digest of a written file is taken from the bytes as they are written
// where those are the whole file, else from the file read again: either way
// the log names what the file holds.
TEST_F(LoggingUndo, TheLoggedDigestIsThatOfTheFileAsItIsLeft) {
  struct Row {
    const char* what;
    OpenMode mode;
    // Runs between the open and the close made by the loop below, on that same handle.
    std::function<void(LoggingDos&, int)> writes;
  } rows[] = {
      {"new file, written in pieces", OpenMode::write_create,
       [](LoggingDos& d, int h) { d.write_file(h, "abc", 3), d.write_file(h, "defg", 4); }},
      {"new file, nothing written", OpenMode::write_create, [](LoggingDos&, int) {}},
      {"existing file cut, then written", OpenMode::write_create,
       [](LoggingDos& d, int h) { d.truncate_file(h), d.write_file(h, "new", 3); }},
      {"existing file written over, its tail left", OpenMode::write_create,
       [](LoggingDos& d, int h) { d.write_file(h, "N", 1); }},
      {"new file cut after a write", OpenMode::write_create,
       [](LoggingDos& d, int h) { d.write_file(h, "abc", 3), d.truncate_file(h), d.write_file(h, "x", 1); }},
      {"appended", OpenMode::write_append, [](LoggingDos& d, int h) { d.write_file(h, "more", 4); }},
      {"a full disk cuts the write short", OpenMode::write_create,
       [this](LoggingDos& d, int h) {
         // Room for 2 of the 6 bytes. The expected digest is taken from what the drive holds
         // afterwards, not from the bytes asked for.
         dos_.drive_volume('C').room = 2;
         d.write_file(h, "abcdef", 6);
       }},
      {"a second handle on the file", OpenMode::write_create,
       [](LoggingDos& d, int h) {
         d.write_file(h, "12345", 5);
         // The second handle writes over the start of "12345", which leaves "ab345"; a digest of
         // only what the first handle was given would be wrong.
         const int other = d.open_file("C:\\APP\\F.DAT", OpenMode::write_create);
         d.write_file(other, "ab", 2);
         d.close_file(other);
       }},
  };
  for (const auto& r : rows) {
    // Chosen by the row's text: a row whose description contains "existing" starts with the file
    // in place, as does one that appends. Rewording a row can therefore change its setup.
    const bool existing =
        std::string(r.what).find("existing") != std::string::npos || r.mode == OpenMode::write_append;
    // With "old content" in place, writing "N" must leave "Nld content", still 11 bytes.
    if (existing) dos_.put_file("C:\\APP\\F.DAT", "old content");
    const int handle = logging_.open_file("C:\\APP\\F.DAT", r.mode);
    ASSERT_GE(handle, 0) << r.what;
    r.writes(logging_, handle);
    logging_.close_file(handle);
    // Lifted before the next row, which would otherwise run on the full disk too.
    dos_.drive_volume('C').room.reset();
    const std::string data = dos_.file("C:\\APP\\F.DAT").value_or("");
    Sha256 sha;
    sha.update(data.data(), data.size());
    const std::string expected = sha.hex();
    // The log grows over all rows, so it is read from the top each time and the last line with a
    // digest is taken as this row's.
    std::ifstream in(dir_ / "run.log");
    std::string line, last;
    while (std::getline(in, line))
      if (line.find("\"sha256\"") != std::string::npos) last = line;
    std::smatch m;
    // The raw string needs its own delimiter because the pattern itself contains a parenthesis
    // followed by a quote.
    ASSERT_TRUE(std::regex_search(last, m, std::regex(R"re("bytes":([0-9]+),"sha256":"([0-9a-f]+)")re")))
        << r.what << ": " << last;
    EXPECT_EQ(m[1].str(), std::to_string(data.size())) << r.what;
    EXPECT_EQ(m[2].str(), expected) << r.what;
    // Deleted past the log, so that the next row starts without the file and no further event is
    // written.
    ASSERT_TRUE(dos_.delete_file("C:\\APP\\F.DAT"));
  }
}

TEST_F(LoggingUndo, AFileChangedAfterTheInstallationIsLeftAsItIs) {
  write("C:\\APP\\OLD.DAT", OpenMode::write_create, "installed");
  // Put on the drive directly, so the log still describes the file as "installed" and undo can
  // tell that it differs.
  dos_.put_file("C:\\APP\\OLD.DAT", "the user's own");
  std::string printed;
  EXPECT_FALSE(undo(printed));
  EXPECT_EQ(printed, "kept C:\\APP\\OLD.DAT: changed after the installation\n");
  EXPECT_EQ(dos_.file("C:\\APP\\OLD.DAT"), "the user's own");
}

TEST_F(LoggingUndo, AFileThatCannotBeKeptIsNotTouched) {
  // With no way to store a copy, the open and the delete must both fail before the original
  // changes.
  kept_.read_only = true;
  EXPECT_LT(logging_.open_file("C:\\APP\\OLD.DAT", OpenMode::write_create), 0);
  EXPECT_FALSE(logging_.delete_file("C:\\APP\\GONE.TXT"));
  EXPECT_EQ(dos_.drive_volume('C').nodes.size(), before_.size());
  EXPECT_EQ(dos_.file("C:\\APP\\GONE.TXT"), "gone soon");
}

// A line that names a host path and no DOS place (a log of an older
// dosinst) cannot be acted on: it is named, and the undo is not whole.
TEST(Undo, AChangeTheLogPlacesOnNoDriveIsNamedAndNotUndone) {
  RunRecord record;
  for (const char* line :
       {R"({"event":"start"})",
        R"({"event":"file_opened","dos":"C:\\X","host":"/h/X","mode":"create","existed":false})",
        R"({"event":"file_created","dos":"C:\\X","host":"/h/X","sha256":"00","bytes":1})"}) {
    // Parsed straight into the new last event, so the record keeps the order of the lines.
    record.events.emplace_back();
    ASSERT_TRUE(json_parse_object(line, record.events.back())) << line;
  }
  const UndoPlan plan = plan_undo(record);
  // No file is planned, yet act_undo must still return false and print one line for the two events
  // about the same file.
  EXPECT_TRUE(plan.files.empty());
  testing::MemoryDrive kept;
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(act_undo(
      plan, [](char) -> Drive* { return nullptr; }, kept, "KEPT"));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "kept /h/X: the log does not say which drive holds it\n");
}

}  // namespace
}  // namespace dosinst
