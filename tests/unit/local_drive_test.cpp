// The host folder drive on a real temporary folder: its index of names
// against changes of its own and of others, and the links it follows.
#include "platform/drives/drive_local.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

namespace dosinst {
namespace {

namespace fs = std::filesystem;

struct LocalDriveTest : ::testing::Test {
  fs::path root;
  std::unique_ptr<LocalDrive> drive;

  void SetUp() override {
    char name[] = "/tmp/dosinst-local-drive-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    root = name;
  }
  void TearDown() override {
    drive.reset();
    fs::remove_all(root);
  }
  void open_drive() {
    std::string error;
    drive = LocalDrive::open(root.string(), error);
    ASSERT_NE(drive, nullptr) << error;
  }
  void make_file(const std::string& name, const std::string& text = "x") {
    std::ofstream(root / name) << text;
  }
  // The entry a one-component path matches; "-" when the path would leave
  // the drive.
  std::string match(const DriveParts& parts) {
    DriveParts matched;
    if (!drive->resolve(parts, matched)) return "-";
    std::string joined;
    for (const auto& m : matched) joined += (joined.empty() ? "" : "/") + m;
    return joined;
  }
  std::string read(const DriveParts& parts) {
    const int file = drive->open(parts, OpenMode::read);
    if (file < 0) return "-";
    char buffer[64];
    const long n = drive->read(file, buffer, sizeof buffer);
    drive->close(file);
    return std::string(buffer, static_cast<std::size_t>(n < 0 ? 0 : n));
  }
  // Lets the file system's clock move on, so that a change made after this
  // gives the directory another change time than one made before.
  static void next_tick() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }
  static std::string text_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
};

TEST_F(LocalDriveTest, TransferByTheKernelFromWhereTheFilesStand) {
  std::string data(5 << 20, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 131 + i / 4099) & 0xFF);
  make_file("SRC", data);
  make_file("DST", "old ");
  open_drive();
  const int from = drive->open({"SRC"}, OpenMode::read);
  const int to = drive->open({"DST"}, OpenMode::write_append);
  ASSERT_GE(from, 0);
  ASSERT_GE(to, 0);
  // Where the kernel cannot write to this destination, the caller's blocks
  // go on from where the transfer stopped.
  char head[1000];
  ASSERT_EQ(drive->read(from, head, sizeof head), 1000);
  ASSERT_EQ(drive->write(to, head, sizeof head), 1000);
  std::size_t moved = sizeof head;
  for (;;) {
    const long n = drive->transfer(from, *drive, to, 1 << 20);
    if (n == TRANSFER_NONE) {
      char block[16384];
      const long got = drive->read(from, block, sizeof block);
      ASSERT_GE(got, 0);
      if (got == 0) break;
      ASSERT_EQ(drive->write(to, block, static_cast<std::size_t>(got)), got);
      moved += static_cast<std::size_t>(got);
      continue;
    }
    ASSERT_LE(n, 1 << 20);
    if (n == 0) break;
    moved += static_cast<std::size_t>(n);
  }
  EXPECT_EQ(moved, data.size());
  EXPECT_TRUE(drive->close(from));
  EXPECT_TRUE(drive->close(to));
  std::ifstream in(root / "DST", std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(written == "old " + data) << "the destination's bytes differ";
}

TEST_F(LocalDriveTest, NamesFollowTheInstallersOwnChanges) {
  make_file("Case.txt");
  make_file("case.txt");
  open_drive();
  EXPECT_EQ(match({"CASE.TXT"}), "Case.txt");  // first in byte order
  EXPECT_EQ(match({"case.txt"}), "case.txt");  // the written spelling
  ASSERT_TRUE(drive->remove({"Case.txt"}));
  EXPECT_EQ(match({"CASE.TXT"}), "case.txt");
  ASSERT_TRUE(drive->remove({"CASE.TXT"}));
  EXPECT_EQ(match({"Case.TXT"}), "Case.TXT");  // missing: as written

  const int file = drive->open({"New.Txt"}, OpenMode::write_create);
  ASSERT_GE(file, 0);
  drive->close(file);
  EXPECT_EQ(match({"NEW.TXT"}), "New.Txt");
  ASSERT_TRUE(drive->make_dir({"LongDirectoryName"}));
  EXPECT_EQ(match({"longdire", "NEW.TXT"}), "LongDire/NEW.TXT");
  EXPECT_TRUE(drive->is_dir({"LONGDIRECTORYNAME"}));
  ASSERT_TRUE(drive->remove({"new.txt"}));
  EXPECT_EQ(match({"NEW.TXT"}), "NEW.TXT");
  EXPECT_FALSE(fs::exists(root / "New.Txt"));
}

TEST_F(LocalDriveTest, NamesMadeByOthersAreFound) {
  fs::create_directory(root / "sub");
  open_drive();
  EXPECT_EQ(match({"SUB", "OTHER.TXT"}), "sub/OTHER.TXT");
  // A change by another process moves the directory's change time.
  next_tick();
  make_file("sub/other.txt", "theirs");
  EXPECT_EQ(match({"SUB", "OTHER.TXT"}), "sub/other.txt");
  EXPECT_EQ(read({"SUB", "OTHER.TXT"}), "theirs");
  fs::remove(root / "sub/other.txt");
  EXPECT_EQ(read({"SUB", "OTHER.TXT"}), "-");

  // Right after a change of our own, in the same tick of the clock, a
  // started program's change is only seen because its end drops the index.
  const int file = drive->open({"SUB", "MINE.TXT"}, OpenMode::write_create);
  ASSERT_GE(file, 0);
  drive->close(file);
  EXPECT_EQ(match({"SUB", "PROGRAM.TXT"}), "sub/PROGRAM.TXT");
  make_file("sub/program.txt", "started");
  drive->forget_names();
  EXPECT_EQ(read({"SUB", "PROGRAM.TXT"}), "started");
}

// A create into a directory whose names are known (the drive's own change
// just before) takes the entry from the index and the open: it must land
// where the look of each name would.
TEST_F(LocalDriveTest, CreatesByTheNameIndexGoWhereTheLookGoes) {
  char name[] = "/tmp/dosinst-local-outside-XXXXXX";
  ASSERT_NE(::mkdtemp(name), nullptr);
  const fs::path outside = name;
  make_file("Case.txt", "c1");
  make_file("case.txt", "c2");
  make_file("longfile.txt", "lf");
  fs::create_directory(root / "sub");
  fs::create_directory(root / "dir");
  make_file("sub/target.txt", "tg");
  std::ofstream(outside / "secret") << "s1";
  fs::create_symlink("sub/target.txt", root / "inlink");
  fs::create_symlink(outside / "secret", root / "outlink");
  ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0666), 0);
  open_drive();
  const int first = drive->open({"FIRST.TXT"}, OpenMode::write_create);
  ASSERT_GE(first, 0);
  drive->close(first);
  struct Row {
    std::string name;
    std::string written;  // the host file that gets the bytes; empty: the open fails
  };
  const Row rows[] = {
      {"CASE.TXT", "Case.txt"},              // first in byte order
      {"case.txt", "case.txt"},              // the written spelling
      {"LONGFILENAME.TXT", "longfile.txt"},  // by its cut
      {"INLINK", "sub/target.txt"},
      {"OUTLINK", ""},
      {"PIPE", ""},
      {"DIR", ""},
      {"NEW.TXT", "NEW.TXT"},
      {"TOOLONGNAME.TEXT", "TOOLONGN.TEX"},
      {"BAD NAME", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const int fd = drive->open({row.name}, OpenMode::write_create);
    EXPECT_EQ(fd >= 0, !row.written.empty());
    if (fd < 0) continue;
    EXPECT_EQ(drive->write(fd, "new", 3), 3);
    drive->close(fd);
    EXPECT_EQ(text_of(root / row.written), "new");
  }
  std::set<std::string> entries;
  for (const auto& e : fs::directory_iterator(root)) entries.insert(e.path().filename().string());
  EXPECT_EQ(entries, (std::set<std::string>{"Case.txt", "case.txt", "longfile.txt", "sub", "dir", "inlink",
                                            "outlink", "pipe", "FIRST.TXT", "NEW.TXT", "TOOLONGN.TEX"}));
  EXPECT_EQ(text_of(outside / "secret"), "s1");
  fs::remove_all(outside);
}

// What the open saw of a file answers the questions right after it, and no
// longer once the file is read or written, by this drive or by the kernel
// from another.
TEST_F(LocalDriveTest, TheOpensLookHoldsUntilTheFileIsUsed) {
  fs::create_directory(root / "a");
  fs::create_directory(root / "b");
  make_file("a/SRC", "abc");
  make_file("b/OLD", "old bytes");
  std::string error;
  const auto a = LocalDrive::open((root / "a").string(), error);
  const auto b = LocalDrive::open((root / "b").string(), error);
  ASSERT_TRUE(a && b) << error;
  const int src = a->open({"SRC"}, OpenMode::read);
  const int fresh = b->open({"NEW"}, OpenMode::write_create);
  const int old = b->open({"OLD"}, OpenMode::write_create);
  ASSERT_TRUE(src >= 0 && fresh >= 0 && old >= 0);
  std::uint64_t size = 0;
  ASSERT_TRUE(a->file_size(src, size));
  EXPECT_EQ(size, 3u);
  long moved = a->transfer(src, *b, fresh, 100);
  if (moved == TRANSFER_NONE) {
    char buffer[8];
    moved = b->write(fresh, buffer, static_cast<std::size_t>(a->read(src, buffer, sizeof buffer)));
  }
  ASSERT_EQ(moved, 3);
  ASSERT_TRUE(b->file_size(fresh, size));
  EXPECT_EQ(size, 3u);
  ASSERT_TRUE(b->truncate(fresh));
  EXPECT_EQ(fs::file_size(root / "b/NEW"), 0u);
  ASSERT_TRUE(b->truncate(old));
  EXPECT_EQ(fs::file_size(root / "b/OLD"), 0u);
  EXPECT_EQ(b->write(old, "xy", 2), 2);
  ASSERT_TRUE(b->file_size(old, size));
  EXPECT_EQ(size, 2u);

  FileIdentity of_src, of_fresh, again;
  ASSERT_TRUE(a->identity(src, of_src) && b->identity(fresh, of_fresh));
  EXPECT_NE(of_src, of_fresh);
  a->close(src);
  b->close(fresh);
  // The descriptor numbers come round again, each for the file opened now.
  const int fresh_again = a->open({"SRC"}, OpenMode::read);
  const int src_again = b->open({"NEW"}, OpenMode::read);
  ASSERT_TRUE(a->identity(fresh_again, again));
  EXPECT_EQ(again, of_src);
  ASSERT_TRUE(b->identity(src_again, again));
  EXPECT_EQ(again, of_fresh);
  a->close(fresh_again);
  b->close(src_again);
  b->close(old);
}

TEST_F(LocalDriveTest, LinksLeadOnlyToPlacesInsideTheDrive) {
  fs::create_directory(root / "sub");
  make_file("sub/f.txt", "inside");
  fs::create_symlink(root / "sub" / "f.txt", root / "absin");
  fs::create_symlink("/etc/hostname", root / "absout");
  fs::create_symlink(root.string() + "/../" + root.filename().string() + "/sub/f.txt", root / "absdotdot");
  fs::create_symlink("sub/../sub/./f.txt", root / "rel");
  fs::create_symlink("..", root / "sub" / "up");
  fs::create_symlink("../..", root / "sub" / "upup");
  fs::create_symlink("loop", root / "loop");
  fs::create_symlink("chain1", root / "chain0");
  for (int i = 1; i < 45; ++i)
    fs::create_symlink("chain" + std::to_string(i + 1), root / ("chain" + std::to_string(i)));
  make_file("chain45", "far");
  fs::create_symlink("missing.txt", root / "dangling");
  open_drive();
  struct Row {
    DriveParts parts;
    std::string read;
  };
  const Row rows[] = {
      {{"ABSIN"}, "inside"},
      {{"ABSOUT"}, "-"},
      {{"ABSDOTDOT"}, "-"},  // the text of an absolute target leaves the root
      {{"REL"}, "inside"},
      {{"SUB", "UP", "SUB", "F.TXT"}, "inside"},
      {{"SUB", "UPUP", "ETC", "HOSTNAME"}, "-"},
      {{"LOOP"}, "-"},
      {{"CHAIN0"}, "-"},  // more links than a path may follow
      {{"CHAIN10"}, "far"},
      {{"DANGLING"}, "-"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.parts.back());
    EXPECT_EQ(read(row.parts), row.read);
  }
  EXPECT_EQ(match({"SUB", "UPUP", "X"}), "-");
  EXPECT_FALSE(drive->make_dir({"SUB", "UPUP", "X"}));
  EXPECT_LT(drive->open({"DANGLING"}, OpenMode::write_create), 0);
  EXPECT_FALSE(fs::exists(root / "missing.txt"));
  EXPECT_TRUE(drive->is_dir({"SUB", "UP"}));
  EXPECT_LT(drive->open({"SUB", "UP"}, OpenMode::read), 0);  // a directory is no file
  EXPECT_FALSE(drive->remove({"SUB"}));
}

// The directories of one walk are kept for the next: whatever happens to
// them in between, the next walk goes where a fresh one would, and never
// out of the drive.
TEST_F(LocalDriveTest, KeptDirectoriesAreCheckedBeforeEachUse) {
  char name[] = "/tmp/dosinst-local-outside-XXXXXX";
  ASSERT_NE(::mkdtemp(name), nullptr);
  const fs::path outside = name;
  fs::create_directories(outside / "B" / "C");
  // Written as the paths spell them: nothing but the check of the kept
  // directories stands between a path and the tree outside.
  fs::create_directories(root / "A" / "B" / "C");
  open_drive();
  int n = 0;
  // Creates a file in A\B\C; true when it is there.
  const auto create = [&](const fs::path& where) {
    const std::string file = "F" + std::to_string(++n);
    const int fd = drive->open({"A", "B", "C", file}, OpenMode::write_create);
    if (fd >= 0) drive->close(fd);
    return fd >= 0 && fs::exists(where / file);
  };
  EXPECT_TRUE(create(root / "A/B/C"));

  // The directory swapped for a link to the same tree outside.
  fs::rename(root / "A/B", root / "A/B.old");
  fs::create_symlink(outside / "B", root / "A/B");
  EXPECT_FALSE(create(outside / "B/C"));
  // A link inside the drive is still followed.
  fs::remove(root / "A/B");
  fs::create_symlink("B.old", root / "A/B");
  EXPECT_TRUE(create(root / "A/B.old/C"));
  fs::remove(root / "A/B");
  fs::rename(root / "A/B.old", root / "A/B");
  EXPECT_TRUE(create(root / "A/B/C"));

  // The kept directories moved out of the drive, while they stay open.
  fs::rename(root / "A", outside / "A");
  EXPECT_FALSE(create(outside / "A/B/C"));
  fs::rename(outside / "A", root / "A");
  EXPECT_TRUE(create(root / "A/B/C"));

  // A directory replaced by another of the same name.
  fs::rename(root / "A/B/C", root / "A/B/C.old");
  fs::create_directory(root / "A/B/C");
  EXPECT_TRUE(create(root / "A/B/C"));

  // A directory found by its folded name gives way to a new entry of the
  // written spelling.
  fs::rename(root / "A", root / "x");
  EXPECT_EQ(match({"X", "B", "C", "F"}), "x/B/C/F");
  fs::rename(root / "x", outside / "x");
  const int fd = drive->open({"X", "B", "C", "G"}, OpenMode::write_create);
  EXPECT_LT(fd, 0);
  if (fd >= 0) drive->close(fd);
  EXPECT_FALSE(fs::exists(outside / "x/B/C/G"));
  fs::rename(outside / "x", root / "x");
  EXPECT_EQ(match({"X", "B", "C", "F"}), "x/B/C/F");
  next_tick();
  fs::create_directories(root / "X" / "B" / "C");
  EXPECT_EQ(match({"X", "B", "C", "F"}), "X/B/C/F");
  fs::remove_all(outside);
}

// One or two kept directories are checked by a look at each instead of the
// kernel's walk: the same changes to any of them are found as well.
TEST_F(LocalDriveTest, ShortChainsOfKeptDirectoriesAreCheckedAsWell) {
  char name[] = "/tmp/dosinst-local-outside-XXXXXX";
  ASSERT_NE(::mkdtemp(name), nullptr);
  const fs::path outside = name;
  open_drive();
  int n = 0;
  for (const DriveParts& chain : {DriveParts{"A"}, DriveParts{"A", "B"}}) {
    fs::path top = root;
    for (const auto& dir : chain) top /= dir;
    fs::create_directories(top);
    // Creates a file at the end of the chain; true when it is in `where`.
    const auto create = [&](const fs::path& where) {
      DriveParts parts = chain;
      parts.push_back("F" + std::to_string(++n));
      const int fd = drive->open(parts, OpenMode::write_create);
      if (fd >= 0) drive->close(fd);
      return fd >= 0 && fs::exists(where / parts.back());
    };
    for (std::size_t level = 0; level < chain.size(); ++level) {
      SCOPED_TRACE(std::to_string(chain.size()) + " deep, level " + std::to_string(level));
      fs::path dir = root, mirror = outside / std::to_string(n);
      for (std::size_t i = 0; i <= level; ++i) dir /= chain[i];
      fs::path below = top.lexically_relative(dir);
      fs::create_directories(mirror / below);
      const fs::path old = dir.string() + ".old";
      ASSERT_TRUE(create(top));
      // Swapped for a link to the same tree outside; for a link inside.
      fs::rename(dir, old);
      fs::create_symlink(mirror, dir);
      EXPECT_FALSE(create(mirror / below));
      fs::remove(dir);
      fs::create_symlink(old.filename(), dir);
      EXPECT_TRUE(create(old / below));
      fs::remove(dir);
      fs::rename(old, dir);
      EXPECT_TRUE(create(top));
      // Moved out of the drive while it stays open.
      fs::rename(dir, mirror / "moved");
      EXPECT_FALSE(create(mirror / "moved" / below));
      fs::rename(mirror / "moved", dir);
      EXPECT_TRUE(create(top));
      // Replaced by another of the same name.
      fs::rename(dir, old);
      fs::create_directories(top);
      EXPECT_TRUE(create(top));
      fs::remove_all(dir);
      fs::rename(old, dir);
    }
  }
  fs::remove_all(outside);
}

}  // namespace
}  // namespace dosinst
