// The set at a path as `--set` finds it, on folders and archives made when the
// test runs: images of the three formats in natural order with their labels,
// folder sets, an ISO image, the listing, and a damaged image in an archive.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>
#include "support/tool_folder.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/archive/set_source.h"
#include "support/case_files.h"
#include "support/td0_writer.h"

namespace dosinst {
namespace {

namespace fs = std::filesystem;

// Makes real disk images, folders, a zip and an ISO image with command-line tools, then checks
// what find_set_at finds at a path and how set_listing prints it. The shell commands and dir_
// refer to the same test folder, and at() turns a name in it into the full path that listings and
// messages begin with. Tests that need the GAME folder call make_game first, and pack or damage it
// only afterwards.
class SetSource : public testing::ToolFolderTest {
 protected:
  void SetUp() override { prepare({"mkfs.fat", "mcopy", "zip", "dsktrans", "genisoimage"}, "setsource"); }
  // GAME/ holding DISK1.IMG (raw), disk_2.imd (ImageDisk) and Disk 10.td0
  // (TeleDisk, compressed), labelled GAME 1, GAME 2 and GAME 10.
  void make_game() {
    sh("mkdir -p GAME && echo x > GAME/README.TXT");
    // By bytes 10 would sort before 2, so these numbers show whether the order is natural. The
    // number is in each label too, which ties a listed label to its image.
    for (int n : {1, 2, 10}) {
      const std::string raw = "raw" + std::to_string(n) + ".img";
      sh("mkfs.fat -C -n 'GAME " + std::to_string(n) + "' " + raw + " 360");
    }
    // The raw images stay outside GAME, so the set holds one copy of each disk.
    sh("cp raw1.img GAME/DISK1.IMG && dsktrans -itype raw -otype imd raw2.img GAME/disk_2.imd");
    const std::string raw10 = testing::read_all(dir_ / "raw10.img");
    // The geometry has to match the image: 40 tracks, 2 sides and 9 sectors of 512 bytes make
    // 368640 bytes, the 360 blocks of 1024 bytes that mkfs.fat was asked for.
    const std::vector<std::uint8_t> td0 =
        testing::write_td0(testing::td0_tracks_of({raw10.begin(), raw10.end()}, 40, 2, 9), true);
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before a test packs the folder.
    std::ofstream(dir_ / "GAME/Disk 10.td0", std::ios::binary)
        .write(reinterpret_cast<const char*>(td0.data()), static_cast<std::streamsize>(td0.size()));
  }
  std::string at(const std::string& name) { return (dir_ / name).string(); }
};

TEST_F(SetSource, ImagesOfEveryFormatInAFolderOrAZipInNaturalOrderWithTheirLabels) {
  make_game();
  sh("zip -qr game.zip GAME");
  for (const std::string& path : {at("GAME"), at("game.zip")}) {
    SCOPED_TRACE(path);
    FoundSet set;
    std::string error;
    ASSERT_TRUE(find_set_at(path, ArchiveLimits(), set, error)) << error;
    EXPECT_EQ(set.layout.shape, SetShape::images);
    // In an archive a disk is listed by its member name, which zip stores from GAME/ on; in a
    // folder it is listed by its full path. The leading number is the place in the set, so "Disk
    // 10.td0" is 3.
    const std::string prefix = set.archive ? "GAME/" : path + "/";
    EXPECT_EQ(set_listing(set), (std::vector<std::string>{"1  " + prefix + "DISK1.IMG  GAME 1",
                                                          "2  " + prefix + "disk_2.imd  GAME 2",
                                                          "3  " + prefix + "Disk 10.td0  GAME 10"}));
  }
}

TEST_F(SetSource, FolderSetsIsoImagesAndOneImage) {
  sh("mkdir -p SET/DISK2 SET/DISK1 CD && echo a > SET/DISK1/INSTALL.TXT && echo b > SET/DISK2/B.TXT && "
     "echo c > CD/INSTALL.TXT && genisoimage -quiet -V GAME_CD -o game.iso CD && "
     "mkfs.fat -C -n ONLY one.img 720");
  // Links within the set are no disks; the set's own path may be one.
  sh("ln -s DISK1 SET/DISK3 && ln -s ../one.img SET/DISK4.IMG && ln -s SET LINKED");
  // Both variables are used again for every search here, so a disk left over from an earlier one
  // would show in the next listing.
  FoundSet set;
  std::string error;
  // The listing keeps the path as it was given: the disks found through LINKED are shown under
  // LINKED, not under SET.
  for (const char* name : {"SET", "LINKED"}) {
    ASSERT_TRUE(find_set_at(at(name), ArchiveLimits(), set, error)) << error;
    EXPECT_EQ(set_listing(set), (std::vector<std::string>{"1  " + at(name) + "/DISK1  (no label)",
                                                          "2  " + at(name) + "/DISK2  (no label)"}));
  }
  ASSERT_TRUE(find_set_at(at("game.iso"), ArchiveLimits(), set, error)) << error;
  EXPECT_EQ(set_listing(set), std::vector<std::string>{"1  " + at("game.iso") + "  GAME_CD"});
  ASSERT_TRUE(find_set_at(at("one.img"), ArchiveLimits(), set, error)) << error;
  EXPECT_EQ(set_listing(set), std::vector<std::string>{"1  " + at("one.img") + "  ONLY"});
}

TEST_F(SetSource, DamageNamesThePathAndTheMember) {
  make_game();
  // The ImageDisk image cut in its track records.
  const std::string imd = testing::read_all(dir_ / "GAME/disk_2.imd");
  // Opening the stream empties the file, so its content has to be read before this line. Half of
  // it still reaches into the track records, which gives the message about them.
  std::ofstream(dir_ / "GAME/disk_2.imd", std::ios::binary) << imd.substr(0, imd.size() / 2);
  // The zip is made after the cut, so the archive and the folder hold the same damaged image and
  // differ only in how the message names it.
  sh("zip -qr cut.zip GAME && mkdir EMPTY && echo x > EMPTY/README.TXT && echo text > notes.txt");
  struct Case {
    std::string path;
    std::string message;
  };
  for (const Case& c : std::vector<Case>{
           {at("cut.zip"),
            "'" + at("cut.zip") + "', member 'GAME/disk_2.imd': ImageDisk image: track record "},
           {at("GAME"), "'" + at("GAME") + "/disk_2.imd': ImageDisk image: track record "},
           {at("EMPTY"),
            "'" + at("EMPTY") + "': no disks (folders or images named like DISK1, or disk images)"},
           {at("notes.txt"), "'" + at("notes.txt") + "' is not a disk image: the file is of no known format"},
           {at("missing"), "'" + at("missing") + "': No such file or directory"}}) {
    FoundSet set;
    std::string error;
    EXPECT_FALSE(find_set_at(c.path, ArchiveLimits(), set, error));
    // Only the start is compared, because the messages for the cut image go on after "track record
    // " with details that the table leaves out.
    EXPECT_EQ(error.substr(0, c.message.size()), c.message) << error;
  }
}

}  // namespace
}  // namespace dosinst
