// The disk of an archive's members: names as DOS finds them, read-only, and
// the copy a started program sees.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/drives/drive_members.h"

namespace dosinst {
namespace {

// Builds a small archive in memory and checks the read-only drive that shows one of its folders as
// a disk. Each test starts from the same members, added by the fixture before the drive is made on
// the GAME folder. Lookups and reads go through the drive by lists of name parts, and the last
// test copies the files out to a real directory.
void add(ArchiveContents& contents, const std::string& path, const std::string& bytes) {
  std::string error;
  ArchiveMember m;
  m.path = path;
  m.data = MemberStore::make(bytes.size(), 1 << 20, error);
  ASSERT_NE(m.data, nullptr) << error;
  ASSERT_TRUE(m.data->append(bytes.data(), bytes.size(), error)) << error;
  // Added only once its bytes are stored; a failed check above returns first, so no half-filled
  // member gets into the list.
  contents.members.push_back(std::move(m));
}

std::string read_all(Drive& drive, const DriveParts& parts) {
  const int file = drive.open(parts, OpenMode::read);
  if (file < 0) return "<none>";
  std::string out;
  char buffer[3];  // small reads, so that offsets move
  long n;
  while ((n = drive.read(file, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
  drive.close(file);
  return out;
}

class MemberDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    add(contents_, "GAME/INSTALL.TXT", "COPY DISK1 A.DAT\r\n");
    add(contents_, "GAME/SUB/LongNamed.dat", "long");
    add(contents_, "GAME/SUB/EMPTY.DAT", "");
    add(contents_, "GAME/SUB/CUTNAMEX.DAT", "cut");
    // Cut to eight characters this becomes LongName.dat, just as LongNamed.dat does, so the two
    // compete in the copy.
    add(contents_, "GAME/SUB/LongNamedToo.dat", "cut alike");
    add(contents_, "OTHER/X.DAT", "outside the root");
    drive_ = std::make_unique<MemberDrive>(contents_, "GAME", "game.zip", std::vector<std::string>{"DISK1"},
                                           nullptr);
  }
  ArchiveContents contents_;
  // Declared after `contents_`, so the drive is destroyed before the members it was made from.
  std::unique_ptr<MemberDrive> drive_;
};

TEST_F(MemberDriveTest, NamesAreFoundWithoutRegardToCaseAndByTheirCut) {
  EXPECT_EQ(read_all(*drive_, {"install.txt"}), "COPY DISK1 A.DAT\r\n");
  EXPECT_EQ(read_all(*drive_, {"sub", "LONGNAMED.DAT"}), "long");
  // The name asked for is cut to CUTNAMEX.DAT, which is a member's full name. Stored names are not
  // cut for the search, so LONGNAME.DAT below finds nothing.
  EXPECT_EQ(read_all(*drive_, {"SUB", "CUTNAMEXYZ.DAT"}), "cut");   // a name DOS cuts
  EXPECT_EQ(read_all(*drive_, {"SUB", "LONGNAME.DAT"}), "<none>");  // as in a host folder
  EXPECT_EQ(read_all(*drive_, {"SUB", "EMPTY.DAT"}), "");
  EXPECT_EQ(read_all(*drive_, {"X.DAT"}), "<none>");  // outside its root
  EXPECT_EQ(read_all(*drive_, {"SUB"}), "<none>");    // a folder is no file
  EXPECT_TRUE(drive_->is_dir({"sub"}));
  // No parts at all means the drive's root, here the GAME folder.
  EXPECT_TRUE(drive_->is_dir({}));
  EXPECT_FALSE(drive_->is_dir({"INSTALL.TXT"}));
  DriveParts matched;
  // Parts that exist come back in their stored spelling; the one that does not is cut to eight
  // characters and the call still succeeds.
  ASSERT_TRUE(drive_->resolve({"sub", "longnamed.dat", "MISSINGLONGNAME.TXT"}, matched));
  EXPECT_EQ(matched, (DriveParts{"SUB", "LongNamed.dat", "MISSINGL.TXT"}));
  EXPECT_EQ(drive_->labels(), std::vector<std::string>{"DISK1"});
}

TEST_F(MemberDriveTest, NothingIsWritten) {
  EXPECT_LT(drive_->open({"INSTALL.TXT"}, OpenMode::write_create), 0);
  EXPECT_LT(drive_->open({"NEW.TXT"}, OpenMode::write_create), 0);
  EXPECT_LT(drive_->open({"INSTALL.TXT"}, OpenMode::write_append), 0);
  EXPECT_FALSE(drive_->remove({"INSTALL.TXT"}));
  EXPECT_FALSE(drive_->make_dir({"NEW"}));
  std::string host;
  EXPECT_FALSE(drive_->host_path({"INSTALL.TXT"}, host));
  EXPECT_TRUE(drive_->lent_as_copy());
  EXPECT_FALSE(drive_->image_in_place());
}

// Under DOS names, as a program in DOSBox finds them; of two names cut
// alike, the first in byte order.
TEST_F(MemberDriveTest, TheCopyForAProgramHoldsTheFilesUnderTheirDosNames) {
  // A writable array, because mkdtemp puts the name it chose in place of the X's.
  char name[] = "/tmp/dosinst-member-drive-XXXXXX";
  ASSERT_NE(::mkdtemp(name), nullptr);
  const std::filesystem::path dir = name;
  std::string error;
  EXPECT_TRUE(drive_->copy_out(dir.string(), error)) << error;
  // Of the two alike, LongNamed.dat wins: after the common "LongNamed", '.' sorts before 'T'. The
  // letters keep their case.
  std::ifstream in(dir / "SUB" / "LongName.dat");
  // The extra parentheses keep this from being read as the declaration of a function.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "long");
  EXPECT_TRUE(std::filesystem::exists(dir / "INSTALL.TXT"));
  // An empty member must still be made as a file; file_size throws if it is missing.
  EXPECT_EQ(std::filesystem::file_size(dir / "SUB" / "EMPTY.DAT"), 0u);
  EXPECT_FALSE(std::filesystem::exists(dir / "X.DAT"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace dosinst
