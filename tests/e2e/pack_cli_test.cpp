// dosinst-pack's command line on real files: output names, refusals, file
// errors and --check, each with its messages and exit status.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/case_files.h"

namespace fs = std::filesystem;

namespace {

using dosinst::testing::read_all;

// Runs the packer binary as a child process and compares its exit status, its messages and the
// files it leaves with what is expected. One test walks a table of command lines, each in a fresh
// temporary directory filled by prepare(): it records the regular files, lays the row's expected
// changes over that record, runs the command through a shell and compares the record with a second
// one. The other test spawns the packer without a shell, waits until its temporary file shows up,
// sends a signal and checks how the process died and what is left.
void write(const fs::path& p, const std::string& data) { std::ofstream(p, std::ios::binary) << data; }

struct Row {
  const char* what;
  // Pasted unquoted into the command, so the shell splits it into words and an empty string passes
  // no argument at all.
  const char* args;  // shell words, run in a directory holding the files below
  std::string out;
  std::string err;
  // 0 is success, 1 a cut record found by --check, 2 a file that cannot be read or written, 64 a
  // wrong command line or an output of a refused kind. A file error outranks a cut record:
  // "--check nope CUT.PAK" reports both and ends with 2.
  int status;
  // Files afterwards (name, content); every other file there is as before.
  std::vector<std::pair<std::string, std::string>> after;
};

// The directory of every row: two inputs, a packed file and a cut one, and
// outputs that are no files to replace: a link, a FIFO and, as root, a
// device like /dev/null.
void prepare(const fs::path& dir) {
  fs::create_directories(dir / "sub");
  write(dir / "DATA.RAW", "xxxy");
  write(dir / "readme.txt", "ab");
  // Far longer than the 4 bytes that replace it, so an output overwritten in place without being
  // shortened would keep a tail of '#' and fail the comparison.
  write(dir / "OLD.PAK", std::string(1000, '#'));
  // The explicit length keeps the zero byte, which would otherwise end the string. Control FE with
  // x stands for xxx, control 00 with y for a single y: 2 records, 4 bytes unpacked.
  write(dir / "WHOLE.PAK", std::string("\xFEx\x00y", 4));
  // The record at offset 2 has control 5, which announces 5 + 1 = 6 literal bytes, but only one
  // follows.
  write(dir / "CUT.PAK", "\xFEx\x05y");
  // A second name for the same file: comparing names cannot tell that writing LINK.RAW would
  // destroy DATA.RAW, only the file's identity can.
  fs::create_hard_link(dir / "DATA.RAW", dir / "LINK.RAW");
  fs::create_symlink("WHOLE.PAK", dir / "SYM.PAK");
  ::mkfifo((dir / "PIPE").c_str(), 0644);
  // Making a device node takes root, so the same geteuid() test guards this call, the check in
  // expect_special_files() and the extra row of the table.
  if (::geteuid() == 0) ::mknod((dir / "NULL").c_str(), S_IFCHR | 0666, makedev(1, 3));
}

// The special files of prepare() are still what they were.
void expect_special_files(const fs::path& dir, const char* what) {
  // The comparison of contents cannot notice this: is_regular_file() follows links, and DATA.RAW
  // packs to the very bytes of WHOLE.PAK, so a link replaced by a plain output file would read the
  // same.
  EXPECT_TRUE(fs::is_symlink(dir / "SYM.PAK")) << what;
  EXPECT_TRUE(fs::is_fifo(dir / "PIPE")) << what;
  if (::geteuid() == 0) {
    EXPECT_TRUE(fs::is_character_file(dir / "NULL")) << what;
  }
}

// What "xxxy" of DATA.RAW packs to; the length is given because of the zero byte inside.
const std::string PACKED_DATA = std::string("\xFEx\x00y", 4);
const std::string USAGE_HINT = "Try 'dosinst-pack --help'.\n";

TEST(PackCli, Runs) {
  std::vector<Row> rows = {
      {"names the outputs it makes",
       "DATA.RAW readme.txt",
       "DATA.PAK\nreadme.pak\n",
       "",
       0,
       {{"DATA.PAK", PACKED_DATA},
        {"readme.pak", std::string("\x01"
                                   "ab",
                                   3)}}},
      {"-o replaces an old output whole, quietly",
       "-o OLD.PAK DATA.RAW",
       "",
       "",
       0,
       {{"OLD.PAK", PACKED_DATA}}},
      {"-o into a directory", "-o sub/D.PAK DATA.RAW", "", "", 0, {{"sub/D.PAK", PACKED_DATA}}},
      {"goes on after a missing input",
       "nope DATA.RAW",
       "DATA.PAK\n",
       "dosinst-pack: cannot read nope: No such file or directory\n",
       2,
       {{"DATA.PAK", PACKED_DATA}}},
      {"an input that is a directory", "sub", "", "dosinst-pack: cannot read sub: Is a directory\n", 2, {}},
      {"an output that is its input",
       "OLD.PAK",
       "",
       "dosinst-pack: OLD.PAK is the input itself; nothing is written\n",
       2,
       {}},
      {"-o naming the input by another link",
       "-o LINK.RAW DATA.RAW",
       "",
       "dosinst-pack: LINK.RAW is the input itself; nothing is written\n",
       2,
       {}},
      {"an output in a missing directory",
       "-o gone/X.PAK DATA.RAW",
       "",
       "dosinst-pack: cannot write gone/X.PAK: No such file or directory\n",
       2,
       {}},
      {"an output that is a directory",
       "-o sub DATA.RAW",
       "",
       "dosinst-pack: sub is not a regular file; nothing is written\n",
       64,
       {}},
      {"an output that is a link",
       "-o SYM.PAK DATA.RAW",
       "",
       "dosinst-pack: SYM.PAK is a symbolic link; nothing is written\n",
       64,
       {}},
      {"an output that is a FIFO",
       "-o PIPE DATA.RAW",
       "",
       "dosinst-pack: PIPE is not a regular file; nothing is written\n",
       64,
       {}},
      {"an input that is a FIFO", "PIPE", "", "dosinst-pack: cannot read PIPE: not a regular file\n", 2, {}},
      {"--check of a FIFO",
       "--check PIPE",
       "",
       "dosinst-pack: cannot read PIPE: not a regular file\n",
       2,
       {}},
      {"--check of /dev/zero",
       "--check /dev/zero WHOLE.PAK",
       "WHOLE.PAK: 2 records, 4 bytes unpacked\n",
       "dosinst-pack: cannot read /dev/zero: not a regular file\n",
       2,
       {}},
      {"--check of whole records",
       "--check WHOLE.PAK",
       "WHOLE.PAK: 2 records, 4 bytes unpacked\n",
       "",
       0,
       {}},
      {"--check of a cut record",
       "-c WHOLE.PAK CUT.PAK",
       "WHOLE.PAK: 2 records, 4 bytes unpacked\n"
       "CUT.PAK: offset 2: the last record (control 5, literal 6 bytes) is cut short: 1 of 6 data bytes\n",
       "",
       1,
       {}},
      {"--check of a missing file",
       "--check nope CUT.PAK",
       "CUT.PAK: offset 2: the last record (control 5, literal 6 bytes) is cut short: 1 of 6 data bytes\n",
       "dosinst-pack: cannot read nope: No such file or directory\n",
       2,
       {}},
      {"no input", "", "", "dosinst-pack: no input file\n" + USAGE_HINT, 64, {}},
      {"--check without a file", "--check", "", "dosinst-pack: --check needs a file\n" + USAGE_HINT, 64, {}},
      {"an unknown option", "-x DATA.RAW", "", "dosinst-pack: unknown option -x\n" + USAGE_HINT, 64, {}},
      {"-o without a name", "DATA.RAW -o", "", "dosinst-pack: -o needs a file name\n" + USAGE_HINT, 64, {}},
      {"-o for two inputs",
       "-o X.PAK DATA.RAW readme.txt",
       "",
       "dosinst-pack: -o names the output of a single input\n" + USAGE_HINT,
       64,
       {}},
      {"-o with --check",
       "-o X.PAK --check WHOLE.PAK",
       "",
       "dosinst-pack: -o does not go with --check\n" + USAGE_HINT,
       64,
       {}},
      {"-- ends the options",
       "-o X.PAK -- -x",
       "",
       "dosinst-pack: cannot read -x: No such file or directory\n",
       2,
       {}},
  };
  // Without root prepare() makes no NULL, and the name would then stand for a new output instead
  // of a device.
  if (::geteuid() == 0)
    rows.push_back({"an output that is a device, as root",
                    "-o NULL DATA.RAW",
                    "",
                    "dosinst-pack: NULL is not a regular file; nothing is written\n",
                    64,
                    {}});
  for (const Row& row : rows) {
    char templ[] = "/tmp/dosinst-pack-cli-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    const fs::path dir = templ;
    prepare(dir);
    std::map<std::string, std::string> want;
    // Taken before the command runs, with paths relative to the directory, such as "sub/D.PAK", so
    // that they match the names in the rows.
    for (const auto& entry : fs::recursive_directory_iterator(dir))
      if (entry.is_regular_file())
        want[entry.path().lexically_relative(dir).string()] = read_all(entry.path());
    // Overwrites the entry of a file that is to change and adds one for a new file; a row with an
    // empty list thus demands that nothing changed.
    for (const auto& [name, content] : row.after) want[name] = content;

    // A FIFO or a device read without end must not hang the test.
    const std::string command = "cd '" + dir.string() + "' && timeout 20 '" DOSINST_PACK_BINARY "' " +
                                row.args + " > ../" + dir.filename().string() + ".out 2> ../" +
                                dir.filename().string() + ".err";
    // The shell hands on the status of timeout, which is the packer's own, or 124 when the 20
    // seconds ran out; no row expects 124, so a hang fails here.
    const int status = std::system(command.c_str());
    // The two capture files lie beside the directory, not in it, or they would turn up as
    // unexpected files in the second record. For that reason they are also removed separately.
    const fs::path out = dir.string() + ".out";
    const fs::path err = dir.string() + ".err";
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, row.status) << row.what;
    EXPECT_EQ(read_all(out), row.out) << row.what;
    EXPECT_EQ(read_all(err), row.err) << row.what;
    std::map<std::string, std::string> got;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
      if (entry.is_regular_file())
        got[entry.path().lexically_relative(dir).string()] = read_all(entry.path());
    // Equal maps mean that no file is missing, changed or left over, a forgotten temporary file
    // included.
    EXPECT_EQ(got, want) << row.what;
    expect_special_files(dir, row.what);
    fs::remove_all(dir);
    fs::remove(out);
    fs::remove(err);
  }
}

// A pack ended by a signal leaves no temporary file. The input is a large
// sparse file, so that the signal comes while the pack writes.
TEST(PackCli, SignalRemovesTheTemporaryFile) {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGUSR1, SIGALRM}) {
    SCOPED_TRACE(sig);
    char templ[] = "/tmp/dosinst-pack-signal-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    const fs::path dir = templ;
    std::ofstream(dir / "BIG.RAW").close();
    // 64LL << 30 is 64 GiB, too much for an int, hence the LL. The file is only extended, so it
    // takes hardly any disk space.
    ASSERT_EQ(::truncate((dir / "BIG.RAW").c_str(), 64LL << 30), 0);
    const std::string output = (dir / "OUT.PAK").string();
    const std::string input = (dir / "BIG.RAW").string();
    const char* argv[] = {DOSINST_PACK_BINARY, "-o", output.c_str(), input.c_str(), nullptr};
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t every, none;
    // An ignored signal stays ignored across exec, and a blocked one stays blocked. The child
    // therefore starts with default actions and an empty mask, whatever the test runner itself was
    // started with.
    sigfillset(&every);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &every);
    posix_spawnattr_setsigmask(&attr, &none);
    // The set and the mask stored in the attributes take effect only with these flags.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    // With no shell or timeout in between, pid is the packer itself: the signal reaches it
    // directly and waitpid() reports its own end.
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, &attr, const_cast<char* const*>(argv), environ), 0);
    posix_spawnattr_destroy(&attr);
    // The temporary file is there once the pack writes.
    bool writing = false;
    // Up to 5000 rounds with a pause of 2 ms, so at least 10 seconds before giving up; then
    // SIGKILL ends the child, so that waitpid() cannot block.
    for (int i = 0; i < 5000 && !writing; ++i) {
      // The final dot matters: OUT.PAK itself does not match, only a longer name that begins with
      // "OUT.PAK.".
      for (const auto& entry : fs::directory_iterator(dir))
        writing = writing || entry.path().filename().string().rfind("OUT.PAK.", 0) == 0;
      if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::kill(pid, writing ? sig : SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(writing);
    // The packer has to die of the signal itself; cleaning up and then exiting with a code such as
    // 143 would not pass.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path().filename().string());
    // Neither the temporary file nor a partial OUT.PAK may remain.
    EXPECT_EQ(left, std::vector<std::string>{"BIG.RAW"});
    fs::remove_all(dir);
  }
}

}  // namespace
