// The natural name order, the disk numbers of names and the set finder, as
// tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/archive/member_path.h"
#include "platform/archive/set_finder.h"

namespace dosinst {
namespace {

// Compares names, reads disk numbers from them, turns lists of entries into ordered sets of disks
// and cleans member paths, each checked against a table of expected results. The functions get
// plain strings and hand-written entries, so no folder or archive is needed. find_set and
// clean_member_path return whether they succeeded and give the result or the reason through
// reference arguments, so the tests look at the bool before deciding what else to compare. The
// tests share no state and can run in any order.
TEST(NaturalOrder, NumbersCompareByValueAndLettersWithoutCase) {
  const std::vector<std::pair<const char*, const char*>> ordered = {
      {"DISK2", "DISK10"}, {"disk2", "DISK10"}, {"DISK1", "disk2"}, {"a", "B"},
      {"DISK02", "DISK3"}, {"x1y2", "x1y10"},   {"DISK", "DISK1"},  {"DISK9.IMG", "DISK10.IMG"},
      {"1", "a"},          {"DISK1", "disk1"},  // equal but for case: by their bytes
  };
  // Each pair is asked both ways, so a comparison that ignores an argument or calls both names
  // less fails. By bytes "DISK10" would come before "DISK2" because '1' is below '2'; by value 2
  // is below 10.
  for (const auto& [a, b] : ordered) {
    EXPECT_TRUE(natural_less(a, b)) << a << " < " << b;
    EXPECT_FALSE(natural_less(b, a)) << b << " < " << a;
  }
  // A name must not be less than itself, since standard sorting needs a strict order.
  EXPECT_FALSE(natural_less("DISK1", "DISK1"));
}

// A result of -1 means that the name has no disk number. Text before "disk", a separator and
// leading zeros are accepted, so "game-disk04.imd" gives 4, but "DISK12345" gives -1 although
// digits follow the word.
TEST(DiskNumber, OfNamesLikeDisks) {
  const std::vector<std::pair<const char*, long>> names = {
      {"DISK1", 1},      {"disk_2.img", 2}, {"Disk 3.ima", 3}, {"DISK10", 10}, {"game-disk04.imd", 4},
      {"DISK.1", 1},     {"disk-7.td0", 7}, {"DISK", -1},      {"DISKS", -1},  {"README.TXT", -1},
      {"data1.img", -1}, {"DISK12345", -1}, {"1", -1},         {"isk1", -1},
  };
  for (const auto& [name, number] : names) EXPECT_EQ(disk_number(name), number) << name;
}

TEST(SetFinder, FindsTheDisksAndOrdersThem) {
  struct Case {
    const char* name;
    std::vector<SetEntry> entries;
    bool one_disk;
    SetShape shape;
    std::vector<std::string> disks;
    std::string root_or_error;  // the root of one disk, or the error
  };
  // The two flags mark a folder and an image. This entry is neither, so it must not join a set or
  // keep one from being found.
  const SetEntry readme{"README.TXT", false, false};
  const std::vector<Case> cases = {
      {"images by number",
       {{"disk10.img", false, true}, {"DISK2.IMG", false, true}, {"Disk 1.ima", false, true}, readme},
       false,
       SetShape::images,
       {"Disk 1.ima", "DISK2.IMG", "disk10.img"},
       ""},
      {"folders by number",
       {{"GAME", true, false},
        {"GAME/DISK2", true, false},
        {"GAME/DISK1", true, false},
        {"GAME/DISK1/INSTALL.TXT", false, false}},
       false,
       SetShape::folders,
       {"GAME/DISK1", "GAME/DISK2"},
       ""},
      {"the shallowest wins",
       {{"DISK1", true, false}, {"DISK1/DISK1.IMG", false, true}},
       false,
       SetShape::folders,
       {"DISK1"},
       ""},
      {"images of any name",
       {{"b.img", false, true}, {"a10.img", false, true}, {"a9.img", false, true}, readme},
       false,
       SetShape::images,
       {"a9.img", "a10.img", "b.img"},
       ""},
      {"a name like a disk that is no image or folder",
       {{"disk1.txt", false, false}, readme},
       true,
       SetShape::one_disk,
       {},
       ""},
      {"one disk under one folder",
       {{"GAME", true, false}, {"GAME/INSTALL.TXT", false, false}, {"GAME/SUB/X", false, false}},
       true,
       SetShape::one_disk,
       {},
       "GAME"},
      {"one disk at the top", {{"GAME/INSTALL.TXT", false, false}, readme}, true, SetShape::one_disk, {}, ""},
      {"nothing",
       {readme},
       false,
       SetShape::one_disk,
       {},
       "no disks (folders or images named like DISK1, or disk images)"},
      {"two folders",
       {{"A/DISK1", true, false}, {"B/DISK2", true, false}},
       false,
       SetShape::one_disk,
       {},
       "disks in two folders: 'A' and 'B'"},
      {"two disks of one number",
       {{"DISK1.IMA", false, true}, {"disk01.img", false, true}, {"DISK2.IMA", false, true}},
       false,
       SetShape::one_disk,
       {},
       "two disks numbered 1: 'DISK1.IMA' and 'disk01.img'"},
      {"a member listed twice",
       {{"a.img", false, true}, {"a.img", false, true}, {"b.img", false, true}},
       false,
       SetShape::one_disk,
       {},
       "'a.img' twice"},
      {"folders and images",
       {{"DISK1", true, false}, {"DISK2.IMG", false, true}},
       false,
       SetShape::one_disk,
       {},
       "both disk folders and disk images: 'DISK1' and others"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetLayout layout;
    std::string error;
    const bool found = find_set(c.entries, c.one_disk, layout, error);
    // Text in root_or_error is an error unless the row expects one disk and also allows it. "GAME"
    // with one_disk true is therefore a root and a success, while the text of "nothing" with
    // one_disk false is an error. A new error row has to keep one of the two conditions false.
    const bool should = c.root_or_error.empty() || (c.shape == SetShape::one_disk && c.one_disk);
    ASSERT_EQ(found, should) << error;
    if (!found) {
      EXPECT_EQ(error, c.root_or_error);
      continue;
    }
    EXPECT_EQ(layout.shape, c.shape);
    EXPECT_EQ(layout.disks, c.disks);
    EXPECT_EQ(layout.root, c.root_or_error);
  }
}

TEST(MemberPath, IsCleanedOrRefused) {
  const std::vector<std::pair<const char*, const char*>> paths = {
      {"a/b.txt", "a/b.txt"}, {"./a//b/", "a/b"},   {"DISK1\\FILE.TXT", "DISK1/FILE.TXT"},
      {"a/./b", "a/b"},       {"a..b/c", "a..b/c"},
  };
  for (const auto& [raw, clean] : paths) {
    std::string out, why;
    EXPECT_TRUE(clean_member_path(raw, out, why)) << raw;
    EXPECT_EQ(out, clean);
  }
  // A '..' part is refused even where the path would stay inside, as "a\..\x" would. "./" is not
  // empty, but nothing is left of it once the dot is dropped, so it has a message of its own.
  const std::vector<std::pair<const char*, const char*>> refused = {
      {"../x", "a path with '..'"},
      {"a/../../x", "a path with '..'"},
      {"a\\..\\x", "a path with '..'"},
      {"/etc/passwd", "an absolute path"},
      {"\\x", "an absolute path"},
      {"C:x", "a path with a drive letter"},
      {"", "an empty path"},
      {"./", "a path that names no member"},
  };
  for (const auto& [raw, message] : refused) {
    std::string out, why;
    EXPECT_FALSE(clean_member_path(raw, out, why)) << raw;
    EXPECT_EQ(why, message);
  }
}

}  // namespace
}  // namespace dosinst
