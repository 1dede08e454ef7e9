// Archives made when the test runs by Debian's tools (zip, 7z, lha, tar,
// genisoimage), holding images made by mkfs.fat and mtools: their members
// read straight into memory or a private file, the set laid out from them,
// and every kind of damage refused with the archive and the member named.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>
#include "support/tool_folder.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/archive/archive_reader.h"
#include "platform/archive/archive_set.h"
#include "platform/fat/fat_volume.h"
#include "platform/images/image_format.h"
#include "support/case_files.h"

namespace dosinst {
namespace {

namespace fs = std::filesystem;

// Each test makes its archives with the host's tools or with write_tar in the private folder dir_,
// reads them back through read into an ArchiveContents, and compares member bytes, the layout from
// archive_layout or the error text with what went in. The folder is the only state the helpers
// share, and sh, path and make_images need the one SetUp makes. Damage is made by editing the
// bytes of a finished archive or by crafting entries, and the checks then look at how the refusal
// is worded.
class Archives : public testing::ToolFolderTest {
 protected:
  void SetUp() override {
    // A missing tool skips by returning from prepare alone, so this stays the last step of SetUp;
    // googletest then leaves the test's body out.
    prepare({"mkfs.fat", "mcopy", "zip", "7z", "lha", "genisoimage", "tar"}, "archives");
  }
  // Images DISK1.IMG .. DISK<n>.IMG labelled DISK 1 .., each with INSTALL.TXT.
  void make_images(int n) {
    // The stream is a temporary that closes at the end of its statement, so INSTALL.TXT is
    // complete on the disk before mcopy reads it. The same file is rewritten for every image.
    for (int i = 1; i <= n; ++i) {
      const std::string name = "DISK" + std::to_string(i) + ".IMG";
      std::ofstream(dir_ / "INSTALL.TXT") << "disk " << i << "\r\n";
      // The old image goes first because mkfs.fat -C will not create a file that exists. The 360
      // counts blocks of 1024 bytes, so an image is 368640 bytes; the memory limits used further
      // down are chosen around that size.
      sh("rm -f " + name + " && mkfs.fat -C -n 'DISK " + std::to_string(i) + "' " + name +
         " 360 && mcopy -i " + name + " INSTALL.TXT ::");
    }
  }
  bool read(const std::string& name, ArchiveContents& out, std::string& error,
            const ArchiveLimits& limits = ArchiveLimits()) {
    return read_archive_file((dir_ / name).string(), limits, out, error);
  }
  std::string path(const std::string& name) { return (dir_ / name).string(); }
};

// A failed read gives a marker text in place of bytes, so the comparison in the caller fails and
// prints it.
std::string content_of(MemberStore& store) {
  std::string s(static_cast<std::size_t>(store.size()), '\0');
  return store.read_at(0, s.data(), s.size()) ? s : "<unreadable>";
}

TEST_F(Archives, ASetOfImagesInEveryArchiveFormatIsTheWholeSetInNaturalOrder) {
  make_images(10);
  const std::string images =
      "DISK1.IMG DISK2.IMG DISK3.IMG DISK4.IMG DISK5.IMG DISK6.IMG DISK7.IMG DISK8.IMG "
      "DISK9.IMG DISK10.IMG";
  // The commands are chained with &&, so the first tool that fails fails the whole step.
  sh("zip -q set.zip " + images + " && 7z a -bd set.7z " + images + " && lha -aq set.lzh " + images +
     " && tar -czf set.tar.gz " + images + " && tar -cJf set.tar.xz " + images);
  for (const char* name : {"set.zip", "set.7z", "set.lzh", "set.tar.gz", "set.tar.xz"}) {
    SCOPED_TRACE(name);
    ArchiveContents contents;
    std::string error;
    ASSERT_TRUE(read(name, contents, error)) << error;
    SetLayout layout;
    ASSERT_TRUE(archive_layout(contents, layout, error)) << error;
    EXPECT_EQ(layout.shape, SetShape::images);
    ASSERT_EQ(layout.disks.size(), 10u);
    // In plain byte order DISK10.IMG would stand here, straight after DISK1.IMG; comparing the
    // numbers as numbers puts it last, at index 9.
    EXPECT_EQ(layout.disks[1], "DISK2.IMG");
    EXPECT_EQ(layout.disks[9], "DISK10.IMG");
    // The label read from the member as from the image file.
    for (ArchiveMember& m : contents.members)
      if (m.path == "DISK10.IMG") {
        // The volume is opened on the member's store itself, without unpacking the image to a file
        // first.
        auto volume = FatVolume::open(*m.data, error);
        ASSERT_NE(volume, nullptr) << error;
        EXPECT_EQ(volume->labels(), std::vector<std::string>{"DISK 10"});
        EXPECT_EQ(content_of(*m.data), testing::read_all(dir_ / "DISK10.IMG"));
      }
  }
}

TEST_F(Archives, FolderSetsOneDiskArchivesAndIsoImages) {
  sh("mkdir -p GAME/DISK1 GAME/DISK2 PLAIN/SUB && echo one > GAME/DISK1/INSTALL.TXT && echo two > "
     "GAME/DISK2/DATA.TXT && echo x > PLAIN/INSTALL.TXT && echo y > PLAIN/SUB/Y.TXT");
  // Zipping from inside PLAIN leaves INSTALL.TXT at the top of plain.zip, while wrapped.zip keeps
  // the folder PLAIN in front of every member. genisoimage puts the contents of PLAIN at the top
  // of the image, so only wrapped.zip is expected to have a root.
  sh("zip -qr folders.zip GAME && (cd PLAIN && zip -qr ../plain.zip .) && zip -qr wrapped.zip PLAIN && "
     "genisoimage -quiet -V GAME_CD -o game.iso PLAIN");
  struct Case {
    const char* name;
    SetShape shape;
    std::vector<std::string> disks;
    std::string root;
  };
  for (const Case& c : std::vector<Case>{{"folders.zip", SetShape::folders, {"GAME/DISK1", "GAME/DISK2"}, ""},
                                         {"plain.zip", SetShape::one_disk, {}, ""},
                                         {"wrapped.zip", SetShape::one_disk, {}, "PLAIN"},
                                         {"game.iso", SetShape::one_disk, {}, ""}}) {
    SCOPED_TRACE(c.name);
    ArchiveContents contents;
    std::string error;
    ASSERT_TRUE(read(c.name, contents, error)) << error;
    SetLayout layout;
    ASSERT_TRUE(archive_layout(contents, layout, error)) << error;
    EXPECT_EQ(layout.shape, c.shape);
    EXPECT_EQ(layout.disks, c.disks);
    EXPECT_EQ(layout.root, c.root);
  }
  ArchiveContents iso;
  std::string error;
  ASSERT_TRUE(read("game.iso", iso, error)) << error;
  EXPECT_TRUE(iso.iso9660);
  EXPECT_EQ(iso.volume_id, "GAME_CD");
  std::uint8_t head[IMAGE_FORMAT_HEAD_BYTES];
  std::ifstream(path("game.iso"), std::ios::binary).read(reinterpret_cast<char*>(head), sizeof head);
  // Detection gets only the first bytes of the file and the size of the whole, not an opened
  // archive.
  EXPECT_EQ(detect_image_format(head, sizeof head, fs::file_size(path("game.iso"))), ImageFormat::iso9660);
}

TEST_F(Archives, BigMembersGoToAPrivateFileThatLeavesNoName) {
  make_images(2);
  sh("zip -q set.zip DISK1.IMG DISK2.IMG && mkdir tmp");
  const std::string tmp = path("tmp");
  const char* old = std::getenv("TMPDIR");
  // The value is copied because the setenv that follows may invalidate the pointer getenv
  // returned.
  const std::string saved = old != nullptr ? old : "";
  ::setenv("TMPDIR", tmp.c_str(), 1);
  ArchiveLimits limits;
  // Each image of 368640 bytes is over this limit, so both members must go to files.
  limits.in_memory = 1000;
  ArchiveContents contents;
  std::string error;
  // From here until TMPDIR is restored, results are gathered in ok and nothing asserts: an ASSERT
  // would leave the test at once, with the changed TMPDIR still set for the tests after it.
  bool ok = read("set.zip", contents, error, limits);
  // Members in memory up to the limit of them all, the rest in files.
  ArchiveLimits shared;
  // The first image takes 368640 of the 400000 bytes and leaves 31360, too few for the second,
  // which goes to a file.
  shared.memory_total = 400000;
  ArchiveContents mixed;
  // The read stands before ok in the condition, so it runs even when an earlier step has failed.
  ok = read("set.zip", mixed, error, shared) && ok;
  // A member of unknown size moves to a file when it outgrows memory.
  auto store = MemberStore::make(0, 1000, error);
  const std::string part(600, 'p');
  // The first 600 bytes fit in the 1000 allowed in memory; the second 600 make 1200, and the bytes
  // already held must move to the file with them.
  ok = store != nullptr && store->append(part.data(), part.size(), error) && store->in_memory() &&
       store->append(part.data(), part.size(), error) && !store->in_memory() && ok;
  // In an arena, such a member gives its room back to the next one, and
  // the members before it keep their bytes.
  MemberArena arena(4000);
  auto first = MemberStore::make(3, 1000, error, &arena);
  ok = first != nullptr && first->append("abc", 3, error) && ok;
  // This member starts in the arena behind the 3 bytes of first and leaves it when it reaches 1200
  // bytes.
  auto grown = MemberStore::make(0, 1000, error, &arena);
  ok = grown != nullptr && grown->append(part.data(), part.size(), error) && grown->in_memory() &&
       grown->append(part.data(), part.size(), error) && !grown->in_memory() && ok;
  auto next = MemberStore::make(4, 1000, error, &arena);
  ok = next != nullptr && next->append("wxyz", 4, error) && ok;
  // A variable that was not set is removed again rather than set to an empty text, since the two
  // are different to a program that reads it.
  if (old != nullptr) ::setenv("TMPDIR", saved.c_str(), 1);
  else ::unsetenv("TMPDIR");
  ASSERT_TRUE(ok) << error;
  EXPECT_EQ(content_of(*first), "abc");
  EXPECT_EQ(content_of(*grown), part + part);
  EXPECT_EQ(content_of(*next), "wxyz");
  // The room of the member that moved out is used again: next begins right behind the 3 bytes of
  // first, and the arena counts 3 + 4 = 7 bytes.
  EXPECT_EQ(next->memory(), first->memory() + 3);
  EXPECT_EQ(arena.used(), 7u);
  // The stores that went to files are still alive here, so an empty folder shows that their names
  // are already gone, not that a destructor removed them.
  EXPECT_TRUE(fs::is_empty(tmp));
  ASSERT_EQ(contents.members.size(), 2u);
  EXPECT_FALSE(contents.members[0].data->in_memory());
  EXPECT_EQ(content_of(*contents.members[1].data), testing::read_all(dir_ / "DISK2.IMG"));
  ASSERT_EQ(mixed.members.size(), 2u);
  EXPECT_TRUE(mixed.members[0].data->in_memory());
  EXPECT_FALSE(mixed.members[1].data->in_memory());
  EXPECT_EQ(content_of(*mixed.members[1].data), testing::read_all(dir_ / "DISK2.IMG"));
  EXPECT_EQ(content_of(*store), part + part);
}

// Writes a tar archive of crafted entries with libarchive's writer.
struct Crafted {
  std::string path;
  mode_t type = AE_IFREG;
  std::string data;
  std::string link;  // symlink target, or hardlink when `hard`
  // A hard link keeps the regular file type; only the link target set on the entry makes it one.
  bool hard = false;
};
// The library writes paths as given, so absolute paths and paths with '..', which GNU tar would
// strip or change by default, reach the archive. The header of an entry must be written before its
// data.
void write_tar(const std::string& file, const std::vector<Crafted>& entries) {
  archive* a = archive_write_new();
  archive_write_set_format_pax_restricted(a);
  archive_write_open_filename(a, file.c_str());
  for (const Crafted& c : entries) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, c.path.c_str());
    archive_entry_set_filetype(e, c.type);
    archive_entry_set_perm(e, 0644);
    archive_entry_set_size(e, static_cast<la_int64_t>(c.data.size()));
    if (!c.link.empty()) {
      if (c.hard) archive_entry_set_hardlink(e, c.link.c_str());
      else archive_entry_set_symlink(e, c.link.c_str());
      // A link carries no data, so its size is zero whatever the data field holds.
      archive_entry_set_size(e, 0);
    }
    archive_write_header(a, e);
    if (!c.data.empty()) archive_write_data(a, c.data.data(), c.data.size());
    archive_entry_free(e);
  }
  archive_write_close(a);
  archive_write_free(a);
}

TEST_F(Archives, DamageIsRefusedNamingTheArchiveAndTheMember) {
  make_images(1);
  std::ofstream(dir_ / "TEXT.TXT") << std::string(5000, 'a') + std::string(5000, 'b');
  // TEXT.TXT is stored without compression in stored.zip, so its letters stand there as they are
  // and one can be changed without upsetting a compressed stream.
  sh("zip -q good.zip DISK1.IMG TEXT.TXT && zip -q -0 stored.zip TEXT.TXT");
  const std::string good = testing::read_all(dir_ / "good.zip");
  // A byte of the stored member changed: its CRC fails.
  std::string crc = testing::read_all(dir_ / "stored.zip");
  // The first run of a's is 5000 long, so ten bytes on is still inside the member's data and not
  // in a header.
  crc[crc.find("aaaa") + 10] = 'x';
  std::ofstream(dir_ / "crc.zip", std::ios::binary) << crc;
  std::ofstream(dir_ / "cut.zip", std::ios::binary) << good.substr(0, good.size() / 2);
  write_tar(path("dots.tar"), {{"DISK1/../../etc/x", AE_IFREG, "x", "", false}});
  write_tar(path("absolute.tar"), {{"/etc/x", AE_IFREG, "x", "", false}});
  write_tar(path("symlink.tar"), {{"DISK1/LINK", AE_IFLNK, "", "/etc/passwd", false}});
  write_tar(path("hardlink.tar"),
            {{"A.TXT", AE_IFREG, "a", "", false}, {"B.TXT", AE_IFREG, "", "A.TXT", true}});
  write_tar(path("fifo.tar"), {{"PIPE", AE_IFIFO, "", "", false}});
  // The name holds the terminal sequence that clears the screen; the message must show a question
  // mark where the escape byte was.
  write_tar(path("escape.tar"), {{"A\x1b[2J/../x", AE_IFREG, "x", "", false}});
  struct Case {
    const char* file;
    std::string message;  // after "'<path>'"
  };
  // An empty message means that the wording is left open, and only some text after the archive's
  // name is asked for.
  const std::vector<Case> cases = {
      {"crc.zip", ", member 'TEXT.TXT': ZIP bad CRC"},
      {"cut.zip", ""},
      {"dots.tar", ", member 'DISK1/../../etc/x': a path with '..'"},
      {"absolute.tar", ", member '/etc/x': an absolute path"},
      {"symlink.tar", ", member 'DISK1/LINK': a link"},
      {"hardlink.tar", ", member 'B.TXT': a link"},
      {"fifo.tar", ", member 'PIPE': not a file or a folder"},
      {"escape.tar", ", member 'A?[2J/../x': a path with '..'"},  // no escape reaches the terminal
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ArchiveContents contents;
    std::string error;
    EXPECT_FALSE(read(c.file, contents, error));
    const std::string prefix = "'" + path(c.file) + "'";
    EXPECT_EQ(error.substr(0, prefix.size()), prefix) << error;
    if (!c.message.empty()) {
      // Only as many characters as the expected text has are compared, so details after it, such
      // as the CRC values, may vary.
      EXPECT_EQ(error.substr(prefix.size(), c.message.size()), c.message) << error;
    } else {
      EXPECT_GT(error.size(), prefix.size() + 2) << error;
    }
  }
  // The limit on the whole.
  ArchiveLimits small;
  // TEXT.TXT alone has 10000 bytes and the image far more, so the limit is passed whichever member
  // is read first.
  small.total = 5000;
  ArchiveContents contents;
  std::string error;
  EXPECT_FALSE(read("good.zip", contents, error, small));
  EXPECT_NE(error.find("larger than the limit of 5000 bytes for the archive"), std::string::npos) << error;
}

TEST_F(Archives, AMemberThatDecodesToMoreThanItsDeclaredSizeIsCutAndRefused) {
  std::ofstream(dir_ / "TEXT.TXT") << std::string(20000, 'q');
  sh("zip -q text.zip TEXT.TXT");
  // Both the local header and the central directory declare 100 bytes.
  std::string zip = testing::read_all(dir_ / "text.zip");
  // Writes 100 as a four-byte number, lowest byte first, as ZIP stores its sizes. The compressed
  // size stays as it was, so the data still unpacks to 20000 bytes.
  auto set_size = [&](std::size_t at) {
    zip[at] = 100;
    zip[at + 1] = zip[at + 2] = zip[at + 3] = 0;
  };
  set_size(22);                                            // local header: uncompressed size
  // The search runs from the end because the central directory follows the member's data; with one
  // member, its entry is the last one.
  set_size(zip.rfind(std::string("PK\x01\x02", 4)) + 24);  // central directory: uncompressed size
  std::ofstream(dir_ / "over.zip", std::ios::binary) << zip;
  ArchiveContents contents;
  std::string error;
  EXPECT_FALSE(read("over.zip", contents, error));
  // libarchive finds it first ("ZIP uncompressed data is wrong size"); the
  // reader's own cap stands behind it.
  EXPECT_NE(error.find("over.zip', member 'TEXT.TXT': "), std::string::npos) << error;
  EXPECT_NE(error.find("100"), std::string::npos) << error;
}

TEST_F(Archives, TheHolesOfASparseMemberAreZeros) {
  // Data, a hole, data, and a hole at the end, which GNU tar records as such.
  sh("printf head > HOLES.BIN && printf tail | dd of=HOLES.BIN bs=1 seek=300000 conv=notrunc 2>/dev/null && "
     "truncate -s 700000 HOLES.BIN && tar --sparse -cf holes.tar HOLES.BIN");
  ArchiveContents contents;
  std::string error;
  // The file has 4 bytes at 0, 4 at 300000, and ends at 700000. No data follows the last hole, so
  // its zeros can come only from the declared size of the member.
  ASSERT_TRUE(read("holes.tar", contents, error)) << error;
  ASSERT_EQ(contents.members.size(), 1u);
  EXPECT_EQ(content_of(*contents.members[0].data), testing::read_all(dir_ / "HOLES.BIN"));
}

}  // namespace
}  // namespace dosinst
