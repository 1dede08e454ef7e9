// The disk label check against staged disks.
#include <gtest/gtest.h>

#include "platform/streams/output.h"
#include "support/memory_dos.h"
#include "transfer/disk_label.h"

namespace dosinst {
namespace {

using testing::MemoryDos;

TEST(DiskLabel, SecondLabelEntryIsTheOneCompared) {
  MemoryDos dos;
  dos.add_disk({"FIRST", "SECOND"});
  std::string wanted = "second";
  EXPECT_EQ(check_disk_label(dos, wanted), Outcome::go_on);
  EXPECT_EQ(wanted, "SECOND") << "upper-cased in place";
  EXPECT_EQ(dos.output, "");

  std::string first = "FIRST";
  dos.input = "\x1b";
  EXPECT_EQ(check_disk_label(dos, first), Outcome::exit_user);
  EXPECT_EQ(dos.output, "\nInsert floppy disk \"FIRST\" and press Enter (Esc - exit)\n");
}

TEST(DiskLabel, PromptDiscardsBeforeEveryKey) {
  MemoryDos dos;
  dos.add_disk({"ONE"});
  dos.add_disk({"TWO"});
  std::string wanted = "Two";
  dos.input = "x";
  EXPECT_EQ(check_disk_label(dos, wanted), Outcome::go_on);
  EXPECT_EQ(dos.output, "\nInsert floppy disk \"TWO\" and press Enter (Esc - exit)\n");
  EXPECT_EQ(dos.discards, 1);
  EXPECT_EQ(dos.disk_in_drive(), 1);
}

TEST(DiskLabel, OnlyLettersAreFolded) {
  MemoryDos dos;
  dos.add_disk({"d\xe9sk-1"});
  std::string wanted = "D\xc9SK-1";
  EXPECT_EQ(check_disk_label(dos, wanted), Outcome::exit_user) << "no key can come at the prompt";
  EXPECT_EQ(dos.output, "\nInsert floppy disk \"D\xc9SK-1\" and press Enter (Esc - exit)\n");
}

TEST(DiskLabel, NoLabelShowsEmptyQuotesAndAsksAgain) {
  MemoryDos dos;
  dos.add_disk({});
  std::string wanted = "X";
  dos.input = "  ";
  EXPECT_EQ(check_disk_label(dos, wanted), Outcome::exit_user);
  const std::string prompt = "\nInsert floppy disk \"X\" and press Enter (Esc - exit)\n";
  const std::string error = "\n    Error. You have inserted floppy disk ''.\n";
  EXPECT_EQ(dos.output, prompt + error + prompt + error + prompt);
}

// What a disk's label or name may show on the terminal: no control
// character, in any of its forms, and every other character as it is.
TEST(DiskLabel, ControlCharactersAreShownAsQuestionMarks) {
  const std::pair<std::string, std::string> cases[] = {
      {"DISK 1", "DISK 1"},
      {"A\x1b[2JB", "A?[2JB"},
      {std::string("A\0\x07\x7f", 4), "A???"},
      {"\xc2\x9b"
       "1m",
       "?1m"},  // CSI as a UTF-8 C1 control
      {"\x9b"
       "1m",
       "?1m"},                                             // CSI as one byte of an 8-bit terminal
      {"\xc3\xa9T\xe2\x80\x9b", "\xc3\xa9T\xe2\x80\x9b"},  // UTF-8 kept, C1-like continuation bytes too
      {"\x80\xe9", "?\xe9"},                               // code-page bytes above the C1 range stay
  };
  for (const auto& [label, want] : cases) EXPECT_EQ(shown(label), want) << label;
}

}  // namespace
}  // namespace dosinst
