// The FAT reader on images made when the test runs by the standard tools
// (mkfs.fat of dosfstools, mmd/mcopy/mlabel/mdir of mtools), read through the
// host image file: the floppy formats, a FAT16 volume, labels as the tools
// write them, long names and names in lower case. mdir is the oracle for what
// an image holds.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/drives/image_extract.h"
#include "platform/drives/image_file.h"
#include "platform/fat/fat_file.h"
#include "platform/fat/fat_volume.h"

namespace dosinst {
namespace {

std::string find_tool(const std::string& name) {
  for (const char* dir :
       {"/usr/sbin/", "/sbin/", "/usr/bin/", "/bin/", "/usr/local/bin/", "/usr/local/sbin/"}) {
    const std::string path = dir + name;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return {};
}

std::string shell_quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

std::string pseudo_random(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string s(size, '\0');
  for (char& c : s) c = static_cast<char>(random());
  return s;
}

class FatTools : public ::testing::Test {
 protected:
  void SetUp() override {
    mkfs_ = find_tool("mkfs.fat");
    for (const char* tool : {"mmd", "mcopy", "mlabel", "mdir"})
      if (find_tool(tool).empty()) GTEST_SKIP() << tool << " (mtools) is not installed";
    if (mkfs_.empty()) GTEST_SKIP() << "mkfs.fat (dosfstools) is not installed";
    ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
    char pattern[] = "/tmp/dosinst-fat-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    image_ = dir_ + "/disk.img";
  }
  void TearDown() override {
    if (!dir_.empty()) run("rm -rf " + shell_quoted(dir_));
  }

  // Runs `command` in a shell; its standard output.
  std::string run(const std::string& command) {
    std::string out;
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr) return out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    const int status = ::pclose(p);
    EXPECT_EQ(status, 0) << command << "\n" << out;
    return out;
  }
  // Formats the image: `kilobytes` of size, `options` for mkfs.fat.
  void format(unsigned kilobytes, const std::string& options = "") {
    run(shell_quoted(mkfs_) + " -C " + options + " " + shell_quoted(image_) + " " +
        std::to_string(kilobytes));
  }
  // Runs an mtools command on the image: `tool` then `args`.
  void mtool(const std::string& tool, const std::string& args) {
    run(tool + " -i " + shell_quoted(image_) + " " + args);
  }
  // Copies `data` into the image as `dos_path` ("::SUB/FILE.TXT").
  void put(const std::string& data, const std::string& dos_path, const std::string& host_name = "file") {
    const std::string local = dir_ + "/" + host_name;
    write_file(local, data);
    run("mcopy -i " + shell_quoted(image_) + " " + shell_quoted(local) + " " + shell_quoted(dos_path));
  }

  struct Opened {
    std::unique_ptr<ImageFile> file;
    std::unique_ptr<FatVolume> volume;
  };
  Opened open_image() {
    Opened o;
    std::string error;
    o.file = ImageFile::open(image_, error);
    EXPECT_TRUE(o.file) << error;
    if (o.file) o.volume = FatVolume::open(*o.file, error);
    EXPECT_TRUE(o.volume) << error;
    return o;
  }

  std::string mkfs_, dir_, image_;
};

std::string read_all(FatVolume& volume, const std::vector<std::string>& path) {
  FatEntry entry;
  if (!volume.find(path, entry)) return "MISSING";
  FatFile file(volume, entry);
  std::string out;
  std::vector<char> buffer(16384);
  for (long n; (n = file.read(buffer.data(), buffer.size())) != 0;) {
    if (n < 0) return "FAILED";
    out.append(buffer.data(), static_cast<std::size_t>(n));
  }
  return out;
}

// The names mdir shows in `dos_dir`, upper-cased, without "." and "..".
std::vector<std::string> mdir_names(const std::string& out) {
  std::vector<std::string> names;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t slash = line.find_last_of('/', line.size() - 2);
    std::string name = line.substr(slash + 1);
    if (!name.empty() && name.back() == '/') name.pop_back();
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!name.empty() && name != "." && name != "..") names.push_back(name);
  }
  return names;
}

std::vector<std::string> names_of(const std::vector<FatEntry>& entries) {
  std::vector<std::string> names;
  for (const FatEntry& e : entries) names.push_back(e.name);
  return names;
}

TEST_F(FatTools, FloppyFormats) {
  struct Format {
    unsigned kilobytes;
    const char* options;
  };
  const Format formats[] = {
      {160, ""},  {360, ""},
      {720, ""},  {1440, ""},
      {2880, ""}, {1680, "-s 4 -r 16 -g 2/21 -M 0xF0"},  // DMF: 21 sectors a track, clusters of 2 KB
  };
  for (const auto& [kilobytes, options] : formats) {
    SCOPED_TRACE(kilobytes);
    ::unlink(image_.c_str());
    format(kilobytes, std::string("-n DISK1 ") + options);
    mtool("mmd", "::setup");
    const std::string readme = pseudo_random(5000, kilobytes);
    put(readme, "::setup/readme.txt");
    put("REM install\r\n", "::INSTALL.TXT");
    Opened o = open_image();
    ASSERT_TRUE(o.volume);
    EXPECT_EQ(o.volume->geometry().width, FatWidth::fat12);
    EXPECT_EQ(o.volume->geometry().volume_bytes, kilobytes * 1024ull);
    EXPECT_EQ(o.volume->labels(), std::vector<std::string>{"DISK1"});
    EXPECT_EQ(read_all(*o.volume, {"SETUP", "README.TXT"}), readme);
    EXPECT_EQ(read_all(*o.volume, {"setup", "readme.txt"}), readme);
    EXPECT_EQ(read_all(*o.volume, {"install.txt"}), "REM install\r\n");
    EXPECT_EQ(names_of(o.volume->list(o.volume->root())),
              mdir_names(run("mdir -b -i " + shell_quoted(image_) + " ::")));
  }
}

TEST_F(FatTools, LabelsAsTheToolsWriteThem) {
  struct Case {
    const char* option;   // for mkfs.fat
    const char* relabel;  // a later mlabel, or null
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {"-n SHORT", nullptr, {"SHORT"}},
      {"-n ABCDEFGH", nullptr, {"ABCDEFGH"}},
      {"-n INSTALLDISK", nullptr, {"INSTALLD.ISK"}},
      {"-n 'DISK 1'", nullptr, {"DISK 1"}},
      {"", nullptr, {}},
      {"-n FIRST", "SECONDLABEL", {"SECONDLA.BEL"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    ::unlink(image_.c_str());
    format(1440, c.option);
    if (c.relabel != nullptr) mtool("mlabel", std::string("::") + c.relabel);
    Opened o = open_image();
    ASSERT_TRUE(o.volume);
    EXPECT_EQ(o.volume->labels(), c.labels);
    const std::string oracle = run("mlabel -s -i " + shell_quoted(image_) + " ::");
    if (c.labels.empty()) {
      EXPECT_NE(oracle.find("no label"), std::string::npos) << oracle;
    } else {
      EXPECT_NE(oracle.find("label is"), std::string::npos) << oracle;
    }
  }
}

TEST_F(FatTools, Fat16VolumeOf16MiB) {
  format(16384, "-n BIGDISK");
  mtool("mmd", "::data");
  const std::string big = pseudo_random(700 * 1024 + 123, 16);
  put(big, "::data/big.bin");
  put("small", "::small.txt");
  const std::string before = slurp(image_);
  Opened o = open_image();
  ASSERT_TRUE(o.volume);
  EXPECT_EQ(o.volume->geometry().width, FatWidth::fat16);
  EXPECT_EQ(read_all(*o.volume, {"DATA", "BIG.BIN"}), big);
  EXPECT_EQ(read_all(*o.volume, {"SMALL.TXT"}), "small");
  FatEntry entry;
  ASSERT_TRUE(o.volume->find({"data", "big.bin"}, entry));
  EXPECT_EQ(entry.size, big.size());
  FatFile file(*o.volume, entry);
  char buffer[4096];
  ASSERT_EQ(file.read_at(500000, buffer, sizeof buffer), 4096);
  EXPECT_EQ(std::string(buffer, sizeof buffer), big.substr(500000, 4096));
  ASSERT_TRUE(o.volume->find({"DATA"}, entry));
  EXPECT_EQ(names_of(o.volume->list(entry)),
            mdir_names(run("mdir -b -i " + shell_quoted(image_) + " ::data")));
  EXPECT_TRUE(slurp(image_) == before) << "the image is only read";
}

TEST_F(FatTools, LongNameIsFoundByItsShortNameOnly) {
  format(1440, "-n LFN");
  put("long", "::", "a long file name.txt");
  Opened o = open_image();
  ASSERT_TRUE(o.volume);
  EXPECT_EQ(names_of(o.volume->list(o.volume->root())), std::vector<std::string>{"ALONGF~1.TXT"});
  EXPECT_EQ(read_all(*o.volume, {"alongf~1.txt"}), "long");
  EXPECT_EQ(read_all(*o.volume, {"a long file name.txt"}), "MISSING");
  EXPECT_EQ(o.volume->labels(), std::vector<std::string>{"LFN"}) << "long-name entries are no labels";
}

// The first DOS floppies have no parameter block: the size and the media byte tell the format.
TEST_F(FatTools, DiskWithoutParameterBlock) {
  format(160, "-s 1 -r 64 -f 2 -M 0xFE -g 1/8");
  put("dos one", "::OLD.TXT");
  std::string bytes = slurp(image_);
  for (std::size_t i = 11; i < 36; ++i) bytes[i] = '\0';
  write_file(image_, bytes);
  {
    Opened o = open_image();
    ASSERT_TRUE(o.volume);
    EXPECT_EQ(read_all(*o.volume, {"OLD.TXT"}), "dos one");
  }
  bytes[512] = '\xF9';  // the FAT names another medium
  write_file(image_, bytes);
  std::string error;
  auto file = ImageFile::open(image_, error);
  ASSERT_TRUE(file) << error;
  EXPECT_FALSE(FatVolume::open(*file, error));
  EXPECT_NE(error.find("bytes per sector"), std::string::npos) << error;
}

TEST_F(FatTools, ImageFileMustBeARegularFile) {
  std::string error;
  EXPECT_FALSE(ImageFile::open(dir_, error));
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
  EXPECT_FALSE(ImageFile::open(dir_ + "/missing.img", error));
  EXPECT_NE(error.find("missing.img"), std::string::npos) << error;
}

// The files of an image copied out for a host program: the tree as mdir
// shows it, and a directory entry that leads back to an ancestor, as a
// damaged disk may hold, is left out instead of copied without end.
TEST_F(FatTools, ExtractedTreeStopsAtADirectoryThatLeadsBack) {
  format(1440);
  mtool("mmd", "::A ::A/B");
  put("in a\r\n", "::A/FILE.TXT");
  put("in b\r\n", "::A/B/DEEP.TXT");
  put("root\r\n", "::ROOT.TXT");
  {
    Opened o = open_image();
    const std::string out = dir_ + "/out";
    ASSERT_EQ(::mkdir(out.c_str(), 0700), 0);
    std::string error;
    ASSERT_TRUE(extract_volume(*o.volume, out, error)) << error;
    EXPECT_EQ(run("cd " + shell_quoted(out) + " && find . -type f | sort | xargs cat"),
              "in b\r\nin a\r\nroot\r\n");
    remove_extracted(out);
    EXPECT_NE(::access(out.c_str(), F_OK), 0);
  }
  // B's entry now names A's first cluster: A holds itself under the name B.
  FatEntry a, b;
  {
    Opened o = open_image();
    ASSERT_TRUE(o.volume->find({"A"}, a));
    ASSERT_TRUE(o.volume->find({"A", "B"}, b));
  }
  std::string bytes = slurp(image_);
  bytes[b.entry_offset + 26] = static_cast<char>(a.first_cluster & 0xFF);
  bytes[b.entry_offset + 27] = static_cast<char>(a.first_cluster >> 8);
  write_file(image_, bytes);
  Opened o = open_image();
  const std::string out = dir_ + "/loop";
  ASSERT_EQ(::mkdir(out.c_str(), 0700), 0);
  std::string error;
  ASSERT_TRUE(extract_volume(*o.volume, out, error)) << error;
  EXPECT_EQ(run("cd " + shell_quoted(out) + " && find . | sort"), ".\n./A\n./A/FILE.TXT\n./ROOT.TXT\n");
}

// Directories that share clusters (40 entries name the same directory; in a
// deeper tree such sharing multiplies at every level): each cluster is copied
// once, the entries that reach it again are left out.
TEST_F(FatTools, ExtractedTreeCopiesSharedClustersOnce) {
  format(1440);
  mtool("mmd", "::D");
  put("shared\r\n", "::D/FILE.TXT");
  for (int i = 0; i < 40; ++i) mtool("mmd", "::D" + std::to_string(i));
  FatEntry d;
  std::vector<FatEntry> copies;
  {
    Opened o = open_image();
    ASSERT_TRUE(o.volume->find({"D"}, d));
    copies = o.volume->list(o.volume->root());
  }
  std::string bytes = slurp(image_);
  for (const FatEntry& e : copies) {
    if (e.name == "D") continue;
    bytes[e.entry_offset + 26] = static_cast<char>(d.first_cluster & 0xFF);
    bytes[e.entry_offset + 27] = static_cast<char>(d.first_cluster >> 8);
  }
  write_file(image_, bytes);
  Opened o = open_image();
  const std::string out = dir_ + "/dag";
  ASSERT_EQ(::mkdir(out.c_str(), 0700), 0);
  std::string error;
  ASSERT_TRUE(extract_volume(*o.volume, out, error)) << error;
  EXPECT_EQ(run("cd " + shell_quoted(out) + " && find . | sort"), ".\n./D\n./D/FILE.TXT\n");
}

// Entry names that no DOS could have made are left out of the copy: one
// that holds "/" and ".." steps ("A/../../" with the extension "/PW", which
// as a host path leads from the copy's folder to the one above it), and a
// blank one, which as a host path names the folder itself.
TEST_F(FatTools, ExtractedTreeLeavesOutNamesNoDosCouldMake) {
  format(1440);
  mtool("mmd", "::A");
  put("ok\r\n", "::OK.TXT");
  put("password\r\n", "::PW.TXT");
  put("blank\r\n", "::BLANK.TXT");
  FatEntry pw, blank;
  {
    Opened o = open_image();
    ASSERT_TRUE(o.volume->find({"PW.TXT"}, pw));
    ASSERT_TRUE(o.volume->find({"BLANK.TXT"}, blank));
  }
  std::string bytes = slurp(image_);
  bytes.replace(pw.entry_offset, 11, "A/../..//PW");
  bytes.replace(blank.entry_offset, 11, "           ");
  write_file(image_, bytes);
  Opened o = open_image();
  const std::string lent = dir_ + "/lent";
  const std::string out = lent + "/out";
  ASSERT_EQ(::mkdir(lent.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(out.c_str(), 0700), 0);
  std::string error;
  ASSERT_TRUE(extract_volume(*o.volume, out, error)) << error;
  EXPECT_EQ(run("cd " + shell_quoted(lent) + " && find . | sort"), ".\n./out\n./out/A\n./out/OK.TXT\n");
}

}  // namespace
}  // namespace dosinst
