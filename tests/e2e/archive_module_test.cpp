// The archive decoder is a module that dosinst loads from its own folders
// when it first opens an archive: a copy of the program without it, or with
// a damaged one, refuses the archive as it refuses an unreadable one, and a
// copy laid out as an installation finds it in its private library folder.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

struct Output {
  std::string err;
  int status = -1;
};

Output run(const std::string& command) {
  Output result;
  FILE* pipe = ::popen((command + " 2>&1 >/dev/null").c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.err.append(buffer, n);
  const int status = ::pclose(pipe);
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

class ArchiveModule : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/dosinst-archive-module-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fs::create_directories(dir_ / "bin");
    fs::create_directories(dir_ / "c" / "APP");
    fs::copy_file(DOSINST_BINARY, dir_ / "bin" / "dosinst");
    std::ofstream(dir_ / "A.DAT") << "the data\r\n";
    std::ofstream(dir_ / "INSTALL.TXT") << "DIR 0 APP\r\nCOPY DISK1 A.DAT\r\n";
    ASSERT_EQ(std::system(("cd '" + dir_.string() + "' && zip -q set.zip A.DAT INSTALL.TXT").c_str()), 0);
  }
  void TearDown() override { fs::remove_all(dir_); }

  Output install() const {
    return run("'" + (dir_ / "bin" / "dosinst").string() + "' --no-log -d C:='" + (dir_ / "c").string() +
               "' --env 'APP=C:\\APP' -k DISK1='" + (dir_ / "set.zip").string() + "'");
  }
  fs::path installed_module() const {
    return (dir_ / "bin" / DOSINST_ARCHIVE_MODULE_DIR / "dosinst-archive.so").lexically_normal();
  }

  fs::path dir_;
};

TEST_F(ArchiveModule, MissingOrDamagedIsRefusedAsAnUnreadableArchive) {
  const std::string archive = "dosinst: archive '" + (dir_ / "set.zip").string() + "': ";
  Output missing = install();
  EXPECT_EQ(missing.status, 64);
  EXPECT_EQ(missing.err, archive + "the archive reader is not installed (neither '" +
                             (dir_ / "bin" / "dosinst-archive.so").string() + "' nor '" +
                             installed_module().string() + "' exists)\n");

  fs::create_directories(installed_module().parent_path());
  std::ofstream(installed_module()) << "not a library\n";
  Output damaged = install();
  EXPECT_EQ(damaged.status, 64);
  EXPECT_TRUE(damaged.err.starts_with(archive + "the archive reader cannot be loaded: ")) << damaged.err;

  // A library that is not the decoder: libarchive itself.
  fs::remove(installed_module());
  fs::copy_file(DOSINST_LIBARCHIVE_FILE, installed_module());
  Output other = install();
  EXPECT_EQ(other.status, 64);
  EXPECT_EQ(other.err,
            archive + "the archive reader '" + installed_module().string() + "' is not of this dosinst\n");
  EXPECT_FALSE(fs::exists(dir_ / "c" / "APP" / "A.DAT"));
}

TEST_F(ArchiveModule, FoundInTheInstalledLibraryFolder) {
  fs::create_directories(installed_module().parent_path());
  fs::copy_file(DOSINST_ARCHIVE_MODULE, installed_module());
  Output good = install();
  EXPECT_EQ(good.status, 0) << good.err;
  std::ifstream copied(dir_ / "c" / "APP" / "A.DAT");
  std::string line;
  EXPECT_TRUE(std::getline(copied, line));
  EXPECT_EQ(line, "the data\r");
}

}  // namespace
