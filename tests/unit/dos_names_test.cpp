// DOS names: the 8.3 cut and the names DOS can create, and the in-memory
// machine that follows them.
#include <gtest/gtest.h>

#include "platform/dos_names.h"
#include "support/memory_dos.h"

namespace dosinst {
namespace {

// Base and extension are cut separately, to 8 and 3 characters, and a second dot ends the name:
// "LONGERNAME.EXTENSION.X" gives "LONGERNA.EXT". A name that starts with a dot comes back whole,
// however long, and a trailing dot is dropped.
TEST(DosNames, CutTo83) {
  const struct {
    const char* written;
    const char* cut;
  } rows[] = {
      {"MYLONGDIRECTORY", "MYLONGDI"},
      {"EXACTLY8", "EXACTLY8"},
      {"readme.text", "readme.tex"},
      {"LONGFILENAME.TXT", "LONGFILE.TXT"},
      {"A.B", "A.B"},
      {"NAME.", "NAME"},
      {"A.B.C", "A.B"},
      {"LONGERNAME.EXTENSION.X", "LONGERNA.EXT"},
      {".", "."},
      {"..", ".."},
      {"...", "..."},
      {".HIDDENFILE", ".HIDDENFILE"},
      {"", ""},
  };
  for (const auto& row : rows) EXPECT_EQ(dos_cut_name(row.written), row.cut) << row.written;
}

// Length is no reason to refuse: "MYLONGDIRECTORY" passes here because shortening is left to
// dos_cut_name. Bytes above 0x7f pass as well, while control characters, blanks, a second dot and
// a leading dot do not.
TEST(DosNames, Creatable) {
  const struct {
    const char* name;
    bool ok;
  } rows[] = {
      {"FILE.TXT", true},  {"MYLONGDIRECTORY", true},
      {"a-b_c~1", true},   {"D\xe9J\xc0", true},
      {"A!#$%&'()", true}, {"@{}^`", true},
      {"", false},         {"A B", false},
      {"A+B.TXT", false},  {"A<B", false},
      {"A.B.C", false},    {".HIDDEN", false},
      {"TAB\tX", false},   {"DEL\x7f", false},
      {"\x01", false},
  };
  for (const auto& row : rows) EXPECT_EQ(dos_name_creatable(row.name), row.ok) << row.name;
  // Each character stands between two letters, so a refusal can come only from the character and
  // not from its place in the name.
  for (const char c : std::string("\"*+,/:;<=>?[\\]|")) {
    EXPECT_FALSE(dos_name_creatable(std::string("A") + c + "B")) << c;
  }
}

TEST(DosNames, MemoryMachineCreatesUnderTheCutAndRefusesForbiddenNames) {
  testing::MemoryDos dos;
  dos.add_drive('C');
  dos.put_file("C:\\LONGHOSTNAME.TEXT", "whole");
  ASSERT_TRUE(dos.make_dir("C:\\MYLONGDIRECTORY"));
  EXPECT_TRUE(dos.is_dir("C:\\MYLONGDI"));
  // Both parts of this path are longer than DOS keeps, so the file has to turn up as
  // MYLONGDI\README.TEX, inside the directory made above.
  const int h = dos.open_file("C:\\MYLONGDIRECTORY\\README.TEXT", OpenMode::write_create);
  // Stops the test on a failed open, so that -1 is not passed to close_file.
  ASSERT_GE(h, 0);
  dos.close_file(h);
  EXPECT_TRUE(dos.file("C:\\MYLONGDI\\README.TEX").has_value());
  EXPECT_FALSE(dos.make_dir("C:\\A<B"));
  EXPECT_EQ(dos.open_file("C:\\A+B.TXT", OpenMode::write_create), -1);
  EXPECT_EQ(dos.open_file("C:\\A.B.C", OpenMode::write_create), -1);
}

}  // namespace
}  // namespace dosinst
