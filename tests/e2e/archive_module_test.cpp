// The archive decoder and the digest are modules that dosinst loads from
// its own folders: the decoder when it first opens an archive, the digest
// before a run that writes or undoes a log does anything. A copy of the
// program without a module, or with a damaged one, or with a library that is
// not the module, refuses with one line and status 64 and does nothing; a
// copy laid out as an installation finds each in its private library
// folder; and a run that needs neither loads neither library.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

class PrivateModule : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/dosinst-private-module-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fs::create_directories(dir_ / "bin");
    fs::create_directories(dir_ / "c" / "APP");
    fs::create_directories(dir_ / "set");
    fs::copy_file(DOSINST_BINARY, dir_ / "bin" / "dosinst");
    std::ofstream(dir_ / "set" / "A.DAT") << "the data\r\n";
    std::ofstream(dir_ / "set" / "INSTALL.TXT") << "DIR 0 APP\r\nCOPY DISK1 A.DAT\r\n";
    ASSERT_EQ(std::system(("cd " + quoted(dir_ / "set") + " && zip -q ../set.zip A.DAT INSTALL.TXT").c_str()),
              0);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string dosinst() const { return quoted(dir_ / "bin" / "dosinst"); }
  std::string install_from(const std::string& disk, const std::string& log) const {
    return dosinst() + " " + log + " -d C:=" + quoted(dir_ / "c") + " --env 'APP=C:\\APP' -k DISK1=" + disk +
           " </dev/null";
  }
  fs::path installed(const std::string& module) const {
    return (dir_ / "bin" / DOSINST_ARCHIVE_MODULE_DIR / module).lexically_normal();
  }
  fs::path copied() const { return dir_ / "c" / "APP" / "A.DAT"; }

  fs::path dir_;
};

// A use of a module: the command, the module it needs, the start of its
// refusal, and a library that is not the module.
struct Use {
  const char* name;
  std::string command;
  std::string module;
  std::string refused;
  std::string what;
  std::string other_library;
  bool undo;  // of the log and the file of a run before
};

TEST_F(PrivateModule, MissingDamagedOrForeignIsRefusedBeforeAnythingIsDone) {
  const fs::path log = dir_ / "run.log";
  const std::vector<Use> uses = {
      {"undo", dosinst() + " --undo " + quoted(log), "dosinst-digest.so",
       "dosinst: the log's digests cannot be taken: ", "the digest module", DOSINST_LIBCRYPTO_FILE, true},
      {"logged run", install_from(quoted(dir_ / "set"), "--log " + quoted(log)), "dosinst-digest.so",
       "dosinst: the log's digests cannot be taken: ", "the digest module", DOSINST_LIBCRYPTO_FILE, false},
      {"archive", install_from(quoted(dir_ / "set.zip"), "--no-log"), "dosinst-archive.so",
       "dosinst: archive '" + (dir_ / "set.zip").string() + "': ", "the archive reader",
       DOSINST_LIBARCHIVE_FILE, false},
  };
  // The log that the undo is refused for, written by the build's own program.
  Output logged = run("cd " + quoted(dir_) + " && " DOSINST_BINARY " --log " + quoted(log) +
                      " -d C:=" + quoted(dir_ / "c") +
                      " --env 'APP=C:\\APP' -k DISK1=" + quoted(dir_ / "set") + " </dev/null");
  ASSERT_EQ(logged.status, 0) << logged.err;
  fs::remove(copied());
  std::ofstream(copied()) << "kept";  // the undo would take it away
  for (const Use& use : uses) {
    SCOPED_TRACE(use.name);
    const fs::path module = installed(use.module);
    const auto nothing_done = [&] {
      EXPECT_EQ(fs::exists(copied()), use.undo);
      EXPECT_EQ(fs::exists(log), use.undo);
      EXPECT_EQ(fs::exists(dir_ / "run.log.d"), use.undo);
    };
    if (!use.undo) {
      fs::remove(copied());
      fs::remove_all(log);
      fs::remove_all(dir_ / "run.log.d");
    }
    Output missing = run(use.command);
    EXPECT_EQ(missing.status, 64);
    EXPECT_EQ(missing.err, use.refused + use.what + " is not installed (neither '" +
                               (dir_ / "bin" / use.module).string() + "' nor '" + module.string() +
                               "' exists)\n");
    nothing_done();

    fs::create_directories(module.parent_path());
    std::ofstream(module) << "not a library\n";
    Output damaged = run(use.command);
    EXPECT_EQ(damaged.status, 64);
    EXPECT_TRUE(damaged.err.starts_with(use.refused + use.what + " cannot be loaded: ")) << damaged.err;
    EXPECT_EQ(damaged.err.find('\n'), damaged.err.size() - 1) << damaged.err;
    nothing_done();

    fs::remove(module);
    fs::copy_file(use.other_library, module);
    Output other = run(use.command);
    EXPECT_EQ(other.status, 64);
    EXPECT_EQ(other.err, use.refused + use.what + " '" + module.string() + "' is not of this dosinst\n");
    nothing_done();
    fs::remove(module);
  }
}

TEST_F(PrivateModule, FoundInTheInstalledLibraryFolder) {
  for (const char* module : {"dosinst-archive.so", "dosinst-digest.so"}) {
    fs::create_directories(installed(module).parent_path());
    fs::copy_file(fs::path(DOSINST_ARCHIVE_MODULE).parent_path() / module, installed(module));
  }
  const fs::path log = dir_ / "run.log";
  Output good = run(install_from(quoted(dir_ / "set.zip"), "--log " + quoted(log)));
  EXPECT_EQ(good.status, 0) << good.err;
  std::ifstream copied_file(copied());
  std::string line;
  EXPECT_TRUE(std::getline(copied_file, line));
  EXPECT_EQ(line, "the data\r");
  Output undone = run(dosinst() + " --undo " + quoted(log));
  EXPECT_EQ(undone.status, 0) << undone.err;
  EXPECT_FALSE(fs::exists(copied()));
}

// The libraries that the dynamic loader opens for a run (LD_DEBUG=files).
std::string loaded_libraries(const std::string& command) { return run("LD_DEBUG=files " + command).err; }

TEST_F(PrivateModule, LoadedOnlyByTheRunsThatNeedThem) {
  const std::string plain = loaded_libraries(install_from(quoted(dir_ / "set"), "--no-log"));
  EXPECT_NE(plain.find("libc.so"), std::string::npos) << plain;  // the loader does report
  EXPECT_EQ(plain.find("libcrypto"), std::string::npos) << plain;
  EXPECT_EQ(plain.find("libarchive"), std::string::npos) << plain;
  // No state folder: no log, no digest.
  const std::string stateless =
      loaded_libraries("env -u XDG_STATE_HOME -u HOME " + install_from(quoted(dir_ / "set"), ""));
  EXPECT_EQ(stateless.find("libcrypto"), std::string::npos) << stateless;
  fs::copy_file(DOSINST_DIGEST_MODULE, dir_ / "bin" / "dosinst-digest.so");
  const std::string logged =
      loaded_libraries(install_from(quoted(dir_ / "set"), "--log " + quoted(dir_ / "run.log")));
  EXPECT_NE(logged.find("libcrypto"), std::string::npos) << logged;
  EXPECT_EQ(logged.find("libarchive"), std::string::npos) << logged;
}

// libarchive's CRC checks call zlib's crc32 by name; the module's own, faster
// one is what the dynamic linker must bind them to (a link flag that hid or
// versioned it, or zlib among the program's own libraries, would lose it).
TEST_F(PrivateModule, LibarchiveChecksCrcsWithTheModulesOwnFunction) {
#if !defined(__x86_64__)
  GTEST_SKIP() << "the module has its own crc32 on x86-64 only";
#endif
  // The build's program, with the module beside it.
  const Output out = run("LD_DEBUG=bindings " DOSINST_BINARY " --no-log -d C:=" + quoted(dir_ / "c") +
                         " --env 'APP=C:\\APP' -k DISK1=" + quoted(dir_ / "set.zip") + " </dev/null");
  ASSERT_EQ(out.status, 0) << out.err;
  bool bound = false;
  for (std::size_t at = 0, end; at < out.err.size() && !bound; at = end + 1) {
    end = out.err.find('\n', at);
    if (end == std::string::npos) end = out.err.size();
    const std::string line = out.err.substr(at, end - at);
    bound = line.find("libarchive.so") != std::string::npos &&
            line.find("/dosinst-archive.so") != std::string::npos &&
            line.find("`crc32'") != std::string::npos;
  }
  EXPECT_TRUE(bound) << "libarchive's crc32 is not bound to dosinst-archive.so";
}

}  // namespace
