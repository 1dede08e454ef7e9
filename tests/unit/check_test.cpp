// dosinst-check's core on the in-memory machine: it reads through the Dos
// interface alone and runs nothing. Its findings on broken scripts are the
// case folders of tests/check.
#include <gtest/gtest.h>

#include "engine/command_table.h"
#include "engine/script.h"
#include "support/memory_dos.h"
#include "tools/check/set_check.h"

namespace dosinst {
namespace {

// Builds a set of two disks whose first script continues into a second one on the other disk,
// checks it, and expects no finding, no output, no started program and no new file on C:. Files
// put on A: land on the disk that is in the drive, so the order of insert_disk and put_file
// decides which disk gets what.
TEST(Check, ReadsEveryCommandOfASetAndRunsNothing) {
  testing::MemoryDos dos;
  dos.add_disk({"DISK1"});
  // A label of eleven characters is written as the search reports it.
  dos.add_disk({"INSTALLD.ISK"});
  dos.add_drive('C');
  dos.put_file("A:\\install.txt",
               "SET 100 APP C:\\APP Where (%s)?\n"
               "SET_PATH 100 BIN C:\\APP\\BIN Where (%s)?\n"
               "DIR 0 APP\n"
               "COPY DISK1 README.TXT\n"
               "DRIVER DISK1\n"
               "XCOPY BIG.DAT\n"
               "DISK1 BIG.1\n"
               "installd.isk BIG.2\n"
               "END\n"
               "CONTINUE INSTALLD.ISK PART2.TXT\n");
  for (const char* file :
       {"README.TXT", "BIG.1", "ravix.com", "telum.com", "dorva.com", "minok.com", "sabeto.com"})
    dos.put_file(std::string("A:\\") + file, "x");
  dos.insert_disk(1);
  dos.put_file("A:\\BIG.2", "x");
  dos.put_file("A:\\PART2.TXT",
               "SCOPY INSTALLD.ISK WORDS.PAK WORDS.TXT\n"
               "DELETE OLD.TMP\n"
               "EXECUTE INSTALLD.ISK SETUP #APP @README.TXT\n"
               "RUN INSTALLD.ISK echo done > @LOG.TXT\n");
  // The literal is split because a hexadecimal escape takes in every hexadecimal digit after it:
  // a, b, c and d would join the escapes. The length 6 counts the bytes: two escapes and four
  // letters.
  dos.put_file("A:\\WORDS.PAK", std::string("\x02"
                                            "abc\xfe"
                                            "d",
                                            6));
  dos.put_file("A:\\SETUP.EXE", "x");
  // The first disk goes back in, since install.txt is loaded from there.
  dos.insert_disk(0);
  const auto c_before = dos.drive_volume('C').nodes;

  LineTable first;
  ASSERT_TRUE(load_script(dos, "install.txt", first));
  CheckSetup setup;
  setup.disks_given = true;
  setup.drives_given = true;
  setup.monitor_row = 1;
  setup.shown_name = [](const std::string& label, const std::string& name) { return label + "/" + name; };
  const CheckResult result = check_set(dos, setup, first, "install.txt", "install.txt");

  // The findings are joined into one text so that a failure prints them all.
  std::string findings;
  for (const Finding& f : result.findings) findings += format_finding(f) + "\n";
  EXPECT_EQ(findings, "");
  // install.txt and PART2.TXT, the latter reached through CONTINUE.
  EXPECT_EQ(result.scripts, 2);
  EXPECT_EQ(dos.output, "");
  EXPECT_EQ(dos.discards, 0);
  EXPECT_TRUE(dos.started.empty());
  EXPECT_EQ(dos.drive_volume('C').nodes.size(), c_before.size());
}

}  // namespace
}  // namespace dosinst
