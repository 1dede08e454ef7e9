// The disk label check against staged disks.
#include <gtest/gtest.h>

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
  EXPECT_EQ(dos.disk_in_drive, 1);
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

}  // namespace
}  // namespace dosinst
