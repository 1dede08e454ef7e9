// The FAT writer on images made when the test runs by the standard tools
// (truncate, sfdisk, mkfs.fat --offset): a FAT12 floppy, FAT16 and FAT32
// partitions and a logical partition. mtools (mdir, mcopy, mtype, minfo) is
// the oracle for every file written, and fsck.fat -n must find each image
// clean afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fat/fat_file.h"
#include "platform/fat/fat_writer.h"
#include "platform/host/image_device.h"

namespace dosinst {
namespace {

std::string shell_quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string pseudo_random(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string s(size, '\0');
  for (char& c : s) c = static_cast<char>(random());
  return s;
}

void write_file(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

// 2024-12-24 13:30:00.
DosStamp fixed_now() {
  return {static_cast<std::uint16_t>((44 << 9) | (12 << 5) | 24), (13 << 11) | (30 << 5)};
}

// Runs `command` in a shell: its output (both streams) and exit status.
struct Ran {
  std::string out;
  int status = -1;
};
Ran run(const std::string& command) {
  Ran r;
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (p == nullptr) return r;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) r.out.append(buffer, n);
  const int status = ::pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

bool have(const char* tool) {
  return run(std::string("command -v ") + tool + " || test -x /usr/sbin/" + tool).status == 0;
}

// A kind of volume the tests write into.
struct Kind {
  const char* name;
  const char* make;      // shell commands, IMG the image
  int partition;         // for WritableImage::open
  std::uint64_t offset;  // of the volume in the image, for mtools and fsck
};

const Kind FLOPPY12{"FAT12 floppy", "/usr/sbin/mkfs.fat -C IMG 1440", 0, 0};
const Kind PRIMARY16{"FAT16 partition",
                     "truncate -s 48M IMG && printf 'label: dos\\nstart=2048, size=40M, type=6\\n' | "
                     "/usr/sbin/sfdisk -q IMG && /usr/sbin/mkfs.fat -F 16 --offset 2048 IMG 40960",
                     1, 2048 * 512};
const Kind PRIMARY32{"FAT32 partition",
                     "truncate -s 80M IMG && printf 'label: dos\\nstart=2048, size=70M, type=c\\n' | "
                     "/usr/sbin/sfdisk -q IMG && /usr/sbin/mkfs.fat -F 32 -s 1 --offset 2048 IMG 71680",
                     0, 2048 * 512};
const Kind LOGICAL16{"FAT16 logical partition",
                     "truncate -s 64M IMG && printf 'label: dos\\nstart=2048, size=20M, type=83\\ntype=5\\n"
                     "start=, size=16M, type=6\\n' | /usr/sbin/sfdisk -q IMG && "
                     "/usr/sbin/mkfs.fat -F 16 --offset 45056 IMG 16384",
                     5, 45056ull * 512};

class FatWriterTools : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"mkfs.fat", "fsck.fat", "sfdisk", "mdir", "mcopy", "mtype", "minfo"})
      if (!have(tool)) GTEST_SKIP() << tool << " is not installed";
    ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
    char pattern[] = "/tmp/dosinst-fatw-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    image_ = dir_ + "/disk.img";
  }
  void TearDown() override {
    if (!dir_.empty()) run("rm -rf " + shell_quoted(dir_));
  }

  void make(const Kind& kind) {
    kind_ = kind;
    std::string command = kind.make;
    for (std::size_t at; (at = command.find("IMG")) != std::string::npos;)
      command.replace(at, 3, shell_quoted(image_));
    const Ran r = run(command);
    ASSERT_EQ(r.status, 0) << command << "\n" << r.out;
  }

  std::unique_ptr<WritableImage> open_image() {
    std::string error;
    auto image = WritableImage::open(image_, kind_.partition, fixed_now, error);
    EXPECT_TRUE(image) << error;
    return image;
  }

  std::string mtools_image() const { return shell_quoted(image_ + "@@" + std::to_string(kind_.offset)); }
  // The file's bytes as mtools reads them (mtype), or "MISSING".
  std::string mtype(const std::string& dos_path) {
    const std::string local = dir_ + "/out";
    std::remove(local.c_str());
    const Ran r = run("mcopy -n -i " + mtools_image() + " " + shell_quoted("::" + dos_path) + " " +
                      shell_quoted(local));
    if (r.status != 0) return "MISSING";
    std::ifstream in(local, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string mdir(const std::string& dos_dir) {
    return run("mdir -i " + mtools_image() + " " + shell_quoted("::" + dos_dir)).out;
  }
  // fsck.fat -n of the volume (copied out of the image when it is a partition).
  Ran fsck() {
    std::string volume = image_;
    if (kind_.offset != 0) {
      volume = dir_ + "/volume.img";
      run("dd if=" + shell_quoted(image_) + " of=" + shell_quoted(volume) +
          " bs=512 skip=" + std::to_string(kind_.offset / 512) + " status=none");
    }
    return run("/usr/sbin/fsck.fat -n " + shell_quoted(volume));
  }
  void expect_clean() {
    const Ran r = fsck();
    EXPECT_EQ(r.status, 0) << r.out;
    // The header and the summary line, nothing else.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;
  }

  void stop_sweep(int points);

  Kind kind_{};
  std::string dir_, image_;
};

void write_whole(FatWriter& w, const std::vector<std::string>& path, const std::string& data,
                 bool append = false) {
  FatStatus status;
  const int f = w.open_file(path, true, append, status);
  ASSERT_GE(f, 0) << static_cast<int>(status);
  if (!append) {
    ASSERT_TRUE(w.truncate(f));
  }
  for (std::size_t at = 0; at < data.size();) {  // in uneven pieces, as programs write
    const std::size_t part = std::min<std::size_t>(data.size() - at, 1000 + at % 3000);
    ASSERT_EQ(w.write(f, data.data() + at, part), static_cast<long>(part));
    at += part;
  }
  ASSERT_TRUE(w.close(f));
}

TEST_F(FatWriterTools, EveryWriteOnEachKindOfVolume) {
  for (const Kind& kind : {FLOPPY12, PRIMARY16, PRIMARY32, LOGICAL16}) {
    SCOPED_TRACE(kind.name);
    run("rm -f " + shell_quoted(image_));
    make(kind);
    const std::string big = pseudo_random(300000, 1), small = "hello, image\r\n";
    {
      auto image = open_image();
      ASSERT_TRUE(image);
      FatWriter& w = *image->writer;
      const std::uint64_t free_before = w.free_bytes();
      ASSERT_EQ(w.make_dir({"APP"}), FatStatus::ok);
      ASSERT_EQ(w.make_dir({"APP", "SUB"}), FatStatus::ok);
      EXPECT_EQ(w.make_dir({"APP"}), FatStatus::exists);
      write_whole(w, {"APP", "BIG.BIN"}, big);
      write_whole(w, {"APP", "readme.txt"}, small);
      write_whole(w, {"APP", "README.TXT"}, "more\r\n", true);  // append, found in any case
      write_whole(w, {"APP", "GONE.TMP"}, big.substr(0, 5000));
      EXPECT_EQ(w.remove({"APP", "GONE.TMP"}), FatStatus::ok);
      EXPECT_EQ(w.remove({"APP", "GONE.TMP"}), FatStatus::missing);
      write_whole(w, {"APP", "LONGFILENAME.TEXT"}, "cut to 8.3");
      write_whole(w, {"APP", "BIG.BIN"}, big.substr(1000, 70000));  // replaced by a shorter one
      // Enough files to grow the subdirectory by several clusters.
      for (int i = 0; i < 70; ++i)
        write_whole(w, {"APP", "SUB", "F" + std::to_string(i) + ".DAT"},
                    std::string(static_cast<std::size_t>(i * 37), static_cast<char>('a' + i % 26)));
      EXPECT_EQ(w.remove({"APP", "SUB", "F3.DAT"}), FatStatus::ok);
      FatStatus status;
      EXPECT_EQ(w.open_file({"APP", "BAD+NAME"}, true, false, status), -1);
      EXPECT_EQ(status, FatStatus::bad_name);
      EXPECT_EQ(w.open_file({"NOWHERE", "X"}, true, false, status), -1);
      EXPECT_EQ(status, FatStatus::missing);
      EXPECT_EQ(w.open_file({"APP"}, true, false, status), -1);
      EXPECT_EQ(status, FatStatus::is_directory);
      EXPECT_LT(w.free_bytes(), free_before);
      std::string error;
      ASSERT_TRUE(image->close(error)) << error;
    }
    EXPECT_EQ(mtype("APP/BIG.BIN"), big.substr(1000, 70000));
    EXPECT_EQ(mtype("APP/README.TXT"), small + "more\r\n");
    EXPECT_EQ(mtype("APP/GONE.TMP"), "MISSING");
    EXPECT_EQ(mtype("APP/LONGFILE.TEX"), "cut to 8.3");
    for (int i = 0; i < 70; ++i)
      EXPECT_EQ(mtype("APP/SUB/F" + std::to_string(i) + ".DAT"),
                i == 3 ? "MISSING"
                       : std::string(static_cast<std::size_t>(i * 37), static_cast<char>('a' + i % 26)));
    const std::string listing = mdir("APP");
    EXPECT_NE(listing.find("LONGFILE TEX"), std::string::npos) << listing;
    EXPECT_NE(listing.find("2024-12-24  13:30"), std::string::npos) << "the stamp given\n" << listing;
    expect_clean();
    // The free space is what fsck.fat counts: "N files, USED/TOTAL clusters".
    auto image = open_image();
    ASSERT_TRUE(image);
    // The reader reads it back too.
    FatEntry entry;
    ASSERT_TRUE(image->writer->volume().find({"APP", "BIG.BIN"}, entry));
    FatFile file(image->writer->volume(), entry);
    std::string back(file.size(), '\0');
    EXPECT_EQ(file.read(back.data(), back.size()), 70000);
    EXPECT_EQ(back, big.substr(1000, 70000));
    const Ran r = fsck();
    const std::size_t slash = r.out.rfind('/'), space = r.out.rfind(' ', slash);
    const std::uint64_t used = std::stoull(r.out.substr(space + 1)),
                        total = std::stoull(r.out.substr(slash + 1));
    const std::uint64_t cluster = image->writer->volume().geometry().bytes_per_cluster;
    EXPECT_EQ(image->writer->free_bytes(), (total - used) * cluster) << r.out;
    const Ran info = run("minfo -i " + mtools_image() + " ::");
    const std::string sectors = std::to_string(cluster / 512);
    EXPECT_NE(info.out.find("cluster size: " + sectors + " sectors"), std::string::npos) << info.out;
  }
}

TEST_F(FatWriterTools, FullRootDirectoryAndFullDisk) {
  make(FLOPPY12);
  auto image = open_image();
  ASSERT_TRUE(image);
  FatWriter& w = *image->writer;
  // The floppy's root holds 224 entries: the 225th file does not fit.
  FatStatus status = FatStatus::ok;
  int made = 0;
  for (; made < 300; ++made) {
    const int f = w.open_file({"R" + std::to_string(made)}, true, false, status);
    if (f < 0) break;
    ASSERT_TRUE(w.close(f));
  }
  EXPECT_EQ(made, 224);
  EXPECT_EQ(status, FatStatus::full);
  ASSERT_EQ(w.remove({"R0"}), FatStatus::ok);
  ASSERT_EQ(w.remove({"R1"}), FatStatus::ok);
  write_whole(w, {"R1"}, std::string(100, 'k'));
  // A file as large as will fit: the write that does not fit is cut short,
  // the next one writes nothing.
  const int f = w.open_file({"R0"}, true, false, status);
  ASSERT_GE(f, 0);
  const std::string data = pseudo_random(2000000, 7);
  const long n = w.write(f, data.data(), data.size());
  EXPECT_EQ(static_cast<std::uint64_t>(n), 2846u * 512) << "every data cluster of the floppy but R1's";
  EXPECT_EQ(w.write(f, "x", 1), 0);
  EXPECT_EQ(w.free_bytes(), 0u);
  EXPECT_EQ(w.make_dir({"MORE"}), FatStatus::full);
  ASSERT_TRUE(w.close(f));
  // On the full disk, an append that fits R1's cluster is written in place;
  // one that needs a cluster more does not fit.
  const int r1 = w.open_file({"R1"}, false, true, status);
  ASSERT_GE(r1, 0);
  EXPECT_EQ(w.write(r1, "tail", 4), 4);
  EXPECT_EQ(w.write(r1, data.data(), 1000), 0);
  ASSERT_TRUE(w.close(r1));
  std::string error;
  ASSERT_TRUE(image->close(error)) << error;
  image.reset();
  EXPECT_EQ(mtype("R0"), data.substr(0, static_cast<std::size_t>(n)));
  EXPECT_EQ(mtype("R223"), "");
  EXPECT_EQ(mtype("R1"), std::string(100, 'k') + "tail");
  expect_clean();
}

TEST_F(FatWriterTools, LongNamesAreKeptWhenReplacedAndGoWithTheFile) {
  make(PRIMARY16);
  write_file(dir_ + "/long.txt", "the old text");
  ASSERT_EQ(run("mmd -i " + mtools_image() + " ::Program && mcopy -i " + mtools_image() + " " +
                shell_quoted(dir_ + "/long.txt") + " '::Program/A Long Name.txt' && mcopy -i " +
                mtools_image() + " " + shell_quoted(dir_ + "/long.txt") + " '::Program/Second Long One.txt'")
                .status,
            0);
  {
    auto image = open_image();
    ASSERT_TRUE(image);
    write_whole(*image->writer, {"PROGRAM", "ALONGN~1.TXT"}, "the new, longer text");
    EXPECT_EQ(image->writer->remove({"PROGRAM", "SECOND~1.TXT"}), FatStatus::ok);
    std::string error;
    ASSERT_TRUE(image->close(error)) << error;
  }
  EXPECT_EQ(mtype("Program/A Long Name.txt"), "the new, longer text");
  const std::string listing = mdir("PROGRAM");
  EXPECT_NE(listing.find("A Long Name.txt"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("Second"), std::string::npos) << listing;
  expect_clean();
}

TEST_F(FatWriterTools, LockedImageIsRefused) {
  make(FLOPPY12);
  const int fd = ::open(image_.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  std::string error;
  EXPECT_FALSE(WritableImage::open(image_, 0, fixed_now, error));
  EXPECT_NE(error.find("is in use: another program holds its lock"), std::string::npos) << error;
  ::close(fd);
  EXPECT_TRUE(WritableImage::open(image_, 0, fixed_now, error)) << error;
}

}  // namespace
}  // namespace dosinst

namespace dosinst {
namespace {

// One step of an installation-like sequence; false when it failed.
bool put(FatWriter& w, const std::vector<std::string>& path, const std::string& data, bool append) {
  FatStatus status;
  const int f = w.open_file(path, true, append, status);
  if (f < 0) return false;
  bool ok = append || w.truncate(f);
  for (std::size_t at = 0; ok && at < data.size();) {
    const std::size_t part = std::min<std::size_t>(data.size() - at, 4096);
    ok = w.write(f, data.data() + at, part) == static_cast<long>(part);
    at += part;
  }
  return w.close(f) && ok;
}

// A few hundred files into four directories, some appended to and some
// deleted later; `expected` gets what a complete run leaves.
void install(FatWriter& w, std::map<std::string, std::string>* expected) {
  const std::vector<std::vector<std::string>> dirs = {
      {"APP"}, {"APP", "DATA"}, {"APP", "DATA", "LEVELS"}, {"APP", "DOCS"}};
  for (const auto& d : dirs) w.make_dir(d);
  std::map<std::string, std::string> files;
  const auto path_of = [&](int i) {
    std::vector<std::string> p = dirs[static_cast<std::size_t>(i % 4)];
    p.push_back("FILE" + std::to_string(i) + ".DAT");
    return p;
  };
  const auto key = [](const std::vector<std::string>& p) {
    std::string k;
    for (const auto& c : p) k += "\\" + c;
    return k;
  };
  for (int i = 0; i < 300; ++i) {
    const std::size_t size = static_cast<std::size_t>((i * 1237) % 20000 + (i % 10 == 0 ? 60000 : 0));
    const std::string data = pseudo_random(size, static_cast<unsigned>(i));
    put(w, path_of(i), data, false);
    files[key(path_of(i))] = data;
    if (i % 25 == 24) {
      put(w, path_of(i - 20), "appended", true);
      files[key(path_of(i - 20))] += "appended";
    }
    if (i % 40 == 39) {
      w.remove(path_of(i - 30));
      files.erase(key(path_of(i - 30)));
    }
  }
  if (expected != nullptr) *expected = files;
}

std::string read_back(FatVolume& volume, const std::string& key) {
  std::vector<std::string> path;
  std::stringstream parts(key.substr(1));
  for (std::string c; std::getline(parts, c, '\\');) path.push_back(c);
  FatEntry entry;
  if (!volume.find(path, entry)) return "MISSING";
  FatFile file(volume, entry);
  std::string out(file.size(), '\0');
  return file.read(out.data(), out.size()) == static_cast<long>(out.size()) ? out : "FAILED";
}

// What fsck.fat may say of an image whose writer was stopped: the volume is
// marked dirty, the FAT copies differ where the first one is newer, clusters
// are lost, FAT32's free count is off or unknown. Every other line is a fault.
bool acceptable(const std::string& line) {
  for (const char* ok :
       {"fsck.fat ", "Dirty bit is set", " Automatically removing dirty bit",
        "FATs differ but appear to be intact", "Using first FAT", "Reclaimed ",
        "Leaving filesystem unchanged", "Free cluster summary wrong", "Free cluster summary uninitialized"})
    if (line.find(ok) != std::string::npos) return true;
  if (line.empty()) return true;
  // FAT32: the boot sector's backup keeps the clean flag (byte 65), and
  // that byte alone differs.
  for (const char* ok : {"There are differences between boot sector and its backup.",
                         "This is mostly harmless. Differences: (offset:original/backup)", "  65:01/00",
                         "  Not automatically fixing this."})
    if (line == ok) return true;
  if (line.find(" files, ") != std::string::npos && line.find(" clusters") != std::string::npos) return true;
  return false;
}

// Stops the installation after each of `points` writes spread over it; fsck.fat
// after each, then the installation again, which must leave the volume clean.
void FatWriterTools::stop_sweep(int points) {
  std::ifstream in(image_, std::ios::binary);
  const std::vector<std::uint8_t> fresh((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  std::map<std::string, std::string> expected;
  std::uint64_t total = 0;
  {
    MemoryDevice device(fresh);
    std::string error;
    auto w = FatWriter::open(device, fixed_now, error);
    ASSERT_TRUE(w) << error;
    install(*w, &expected);
    ASSERT_TRUE(w->flush(error)) << error;
    total = device.writes();
  }
  ASSERT_GT(total, 1000u);
  std::map<std::string, int> said;  // each line fsck.fat printed, and how often
  for (int point = 0; point < points; ++point) {
    const std::uint64_t k =
        1 + static_cast<std::uint64_t>(point) * (total - 2) / static_cast<std::uint64_t>(points - 1);
    SCOPED_TRACE("stopped after write " + std::to_string(k) + " of " + std::to_string(total));
    std::vector<std::uint8_t> stopped;
    {
      MemoryDevice device(fresh);
      device.stop_after(k);
      std::string error;
      auto w = FatWriter::open(device, fixed_now, error);
      ASSERT_TRUE(w) << error;
      install(*w, nullptr);
      w.reset();
      stopped = device.bytes();
    }
    write_file(image_, std::string(stopped.begin(), stopped.end()));
    const Ran r = fsck();
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_TRUE(acceptable(line)) << line << "\n" << r.out;
      if (line.find("fsck.fat ") == std::string::npos && line.find(" files, ") == std::string::npos)
        ++said[line.substr(0, 40)];
    }
    // The same installation again completes on what was left, and leaves
    // the volume clean and every file whole.
    MemoryDevice again(stopped);
    std::string error;
    auto w = FatWriter::open(again, fixed_now, error);
    ASSERT_TRUE(w) << error;
    install(*w, nullptr);
    ASSERT_TRUE(w->flush(error)) << error;
    for (const auto& [key, data] : expected) ASSERT_EQ(read_back(w->volume(), key), data) << key;
    w.reset();
    write_file(image_, std::string(again.bytes().begin(), again.bytes().end()));
    expect_clean();
  }
  for (const auto& [line, n] : said) std::printf("  fsck.fat said %d times: %s\n", n, line.c_str());
}

TEST_F(FatWriterTools, StoppedAtAnyWriteTheVolumeHasAtMostLostClusters) {
  make({"FAT16 volume", "/usr/sbin/mkfs.fat -C -F 16 IMG 16384", 0, 0});
  stop_sweep(50);
}

// FAT32 has FSInfo and a backup boot sector besides.
TEST_F(FatWriterTools, StoppedFat32VolumeHasAtMostLostClusters) {
  make({"FAT32 volume", "/usr/sbin/mkfs.fat -C -F 32 -s 1 IMG 40000", 0, 0});
  stop_sweep(12);
}

}  // namespace
}  // namespace dosinst
