// dosinst-pack's command line on real files: output names, refusals, file
// errors and --check, each with its messages and exit status.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/case_files.h"

namespace fs = std::filesystem;

namespace {

using dosinst::testing::read_all;

void write(const fs::path& p, const std::string& data) { std::ofstream(p, std::ios::binary) << data; }

struct Row {
  const char* what;
  const char* args;  // shell words, run in a directory holding the files below
  std::string out;
  std::string err;
  int status;
  // Files afterwards (name, content); every other file there is as before.
  std::vector<std::pair<std::string, std::string>> after;
};

// The directory of every row: two inputs, a packed file and a cut one.
void prepare(const fs::path& dir) {
  fs::create_directories(dir / "sub");
  write(dir / "DATA.RAW", "xxxy");
  write(dir / "readme.txt", "ab");
  write(dir / "OLD.PAK", std::string(1000, '#'));
  write(dir / "WHOLE.PAK", std::string("\xFEx\x00y", 4));
  write(dir / "CUT.PAK", "\xFEx\x05y");
  fs::create_hard_link(dir / "DATA.RAW", dir / "LINK.RAW");
}

const std::string PACKED_DATA = std::string("\xFEx\x00y", 4);
const std::string USAGE_HINT = "Try 'dosinst-pack --help'.\n";

TEST(PackCli, Runs) {
  const Row rows[] = {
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
       "dosinst-pack: cannot write sub: Is a directory\n",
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
  for (const Row& row : rows) {
    char templ[] = "/tmp/dosinst-pack-cli-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    const fs::path dir = templ;
    prepare(dir);
    std::map<std::string, std::string> want;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
      if (entry.is_regular_file())
        want[entry.path().lexically_relative(dir).string()] = read_all(entry.path());
    for (const auto& [name, content] : row.after) want[name] = content;

    const std::string command = "cd '" + dir.string() + "' && '" DOSINST_PACK_BINARY "' " + row.args +
                                " > ../" + dir.filename().string() + ".out 2> ../" + dir.filename().string() +
                                ".err";
    const int status = std::system(command.c_str());
    const fs::path out = dir.string() + ".out";
    const fs::path err = dir.string() + ".err";
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, row.status) << row.what;
    EXPECT_EQ(read_all(out), row.out) << row.what;
    EXPECT_EQ(read_all(err), row.err) << row.what;
    std::map<std::string, std::string> got;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
      if (entry.is_regular_file())
        got[entry.path().lexically_relative(dir).string()] = read_all(entry.path());
    EXPECT_EQ(got, want) << row.what;
    fs::remove_all(dir);
    fs::remove(out);
    fs::remove(err);
  }
}

}  // namespace
