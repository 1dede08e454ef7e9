// dosinst-check on the scripts of tests/check/cases: each folder holds one
// fault, and the checker's output must be exactly the messages beside it.
//
// A case folder holds the script (install.txt) or the disks of a set, and:
//   args      the arguments, one a line, {SOURCE} replaced (default: install.txt)
//   expected  standard output, byte for byte
//   stderr    standard error (default: empty)
//   status    the exit status (default: 1 when `expected` holds an error, else 0)
// The checker runs in the case folder, which it must leave as it was.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/case_files.h"

namespace fs = std::filesystem;

namespace {

const fs::path CASES = fs::path(DOSINST_SOURCE_DIR) / "tests/check/cases";

using dosinst::testing::read_all;

std::string shell_quoted(const std::string& word) {
  std::string out = "'";
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::vector<std::string> case_names() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(CASES))
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class CheckCases : public ::testing::TestWithParam<std::string> {};

struct CheckRun {
  std::string out;
  std::string err;
  int status = -1;  // -1 when it did not exit
};

// Runs the checker with `args` in `dir`.
CheckRun run_check(const fs::path& dir, const std::vector<std::string>& args) {
  const fs::path err_file = fs::temp_directory_path() / ("dosinst-check-case-" + std::to_string(::getpid()));
  std::string command = "cd " + shell_quoted(dir.string()) + " && exec " + shell_quoted(DOSINST_CHECK_BINARY);
  for (const std::string& arg : args) command += " " + shell_quoted(arg);
  command += " 2>" + shell_quoted(err_file.string()) + " </dev/null";
  CheckRun run;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
  const int wait_status = ::pclose(pipe);
  run.err = read_all(err_file);
  fs::remove(err_file);
  if (WIFEXITED(wait_status)) run.status = WEXITSTATUS(wait_status);
  return run;
}

TEST_P(CheckCases, ReportsExactlyItsFault) {
  const fs::path dir = CASES / GetParam();
  std::vector<std::string> args{"install.txt"};
  if (fs::exists(dir / "args")) {
    args.clear();
    std::istringstream lines(replaced(read_all(dir / "args"), "{SOURCE}", DOSINST_SOURCE_DIR));
    for (std::string line; std::getline(lines, line);) args.push_back(line);
  }
  const CheckRun run = run_check(dir, args);
  const std::string expected = read_all(dir / "expected");
  EXPECT_EQ(run.out, expected);
  EXPECT_EQ(run.err, fs::exists(dir / "stderr") ? read_all(dir / "stderr") : "");
  const int status = fs::exists(dir / "status") ? std::stoi(read_all(dir / "status"))
                                                : (expected.find(": error: ") != std::string::npos ? 1 : 0);
  EXPECT_EQ(run.status, status);
}

// The demo set as scripts/demo installs it, its DOS programs assembled on
// its disks: nothing to report.
TEST(CheckDemo, HasNoErrorAndNoWarning) {
  const fs::path set = fs::path(DOSINST_DOS_PROGRAMS_DIR) / "demo";
  if (!fs::exists(set)) GTEST_SKIP() << "the demo's DOS programs were not assembled (nasm is missing)";
  char name[] = "/tmp/dosinst-check-demo-XXXXXX";
  ASSERT_NE(::mkdtemp(name), nullptr);
  const fs::path dir = name;
  fs::copy(set, dir / "disks", fs::copy_options::recursive);
  fs::create_directory(dir / "c");
  const CheckRun run = run_check(
      dir, {"-k", "DEMO1=disks/disk1", "-k", "DEMO2=disks/disk2", "-k", "DEMO3=disks/disk3", "-d", "C:=c"});
  fs::remove_all(dir);
  EXPECT_EQ(run.out, "0 errors, 0 warnings in 3 scripts\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
}

// --answers-template: a key for every question of the set, in the order
// of the run across its disks, a variable asked twice once; on a display
// that is not identified the IBM and monitor questions too. Fed back with
// --answers and --unattended, the template installs the set.
TEST(CheckTemplate, AnswersEveryQuestionAndInstallsTheSet) {
  char name[] = "/tmp/dosinst-check-template-XXXXXX";
  ASSERT_NE(::mkdtemp(name), nullptr);
  const fs::path dir = name;
  fs::create_directories(dir / "d1");
  fs::create_directories(dir / "d2");
  fs::create_directories(dir / "c");
  std::ofstream(dir / "d1/install.txt", std::ios::binary)
      << "SET 0 APP C:\\APP Install into [%s]  \r\nCOPY ONE A.TXT\r\nCONTINUE TWO part2.txt\r\n";
  std::ofstream(dir / "d1/A.TXT", std::ios::binary) << "a\r\n";
  std::ofstream(dir / "d2/part2.txt", std::ios::binary)
      << "SET_PATH 0 DATA @\\APP\\DATA Data into [%s]\r\nSET 0 APP C:\\OTHER Again [%s]\r\nCOPY TWO "
         "B.TXT\r\n";
  std::ofstream(dir / "d2/B.TXT", std::ios::binary) << "b\r\n";
  const std::vector<std::string> machine = {"--video", "none", "-k", "ONE=d1", "-k", "TWO=d2", "-d", "C:=c"};
  std::vector<std::string> args = machine;
  args.push_back("--answers-template");
  const CheckRun run = run_check(dir, args);
  EXPECT_EQ(run.out,
            "# Answers for dosinst --answers FILE, one KEY=VALUE a line. An empty\n"
            "# directory answer takes the script's default.\n"
            "\n# This computer is IBM compatible? (Y/N): the display is not identified\nibm=yes\n"
            "\n# The monitor menu: a key of\n"
            "#   0 Monochrome VGA, 1 Color VGA, 2 Monochrome EGA\n"
            "#   3 Color EGA, 4 Monochrome CGA, 5 Hercules graphics card\n"
            "#   6 Hercules graphics card plus, 7 Hercules incolor card, 8 CGA\n"
            "#   9 MCGA color, a MCGA mono\n"
            "# or other (no screen driver) or exit\nmonitor=other\n"
            "\n# d1/install.txt:1, SET: Install into [%s]\n# default: C:\\APP\nAPP=\n"
            "\n# d2/part2.txt:1, SET_PATH: Data into [%s]\n# default: @\\APP\\DATA\nDATA=\n"
            "\n# Directory <...> does not exist, create? (Y/N)\ncreate=yes\n"
            "\n# Insert floppy disk \"LABEL\": put in when it is in the set (--disk)\ndisks=auto\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);

  std::ofstream(dir / "template.answers", std::ios::binary) << run.out;
  std::string command = "cd " + shell_quoted(dir.string()) + " && timeout 60 " + shell_quoted(DOSINST_BINARY);
  for (const std::string& arg : machine) command += " " + shell_quoted(arg);
  command += " --answers template.answers --unattended -- C: >/dev/null 2>err.txt </dev/null";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_all(dir / "err.txt");
  EXPECT_EQ(read_all(dir / "err.txt"), "");
  EXPECT_EQ(read_all(dir / "c/APP/A.TXT"), "a\r\n");
  EXPECT_TRUE(fs::is_directory(dir / "c/APP/DATA"));
  EXPECT_EQ(read_all(dir / "c/OTHER/B.TXT"), "b\r\n");
  fs::remove_all(dir);
}

// The set on floppy images, labels read from them: the same walk, and a
// file missing from an image is found as on a folder.
TEST(CheckDemo, ReadsFloppyImages) {
  if (std::system("command -v mformat >/dev/null 2>&1 && command -v mcopy >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "mtools is not installed";
  char name[] = "/tmp/dosinst-check-images-XXXXXX";
  ASSERT_NE(::mkdtemp(name), nullptr);
  const fs::path dir = name;
  const auto image = [&](const std::string& label, const std::string& file, const std::string& text) {
    std::ofstream(dir / file, std::ios::binary) << text;
    const std::string img = (dir / (label + ".img")).string();
    const std::string command = "mformat -C -f 1440 -v " + label + " -i " + shell_quoted(img) +
                                " :: && mcopy -i " + shell_quoted(img) + " " +
                                shell_quoted((dir / file).string()) + " ::";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    fs::remove(dir / file);
  };
  image("DISK1", "install.txt", "SET 0 APP C:\\APP Where (%s)?\r\nCONTINUE DISK2 PART2.TXT\r\n");
  image("DISK2", "PART2.TXT", "# the second disk\r\nCOPY DISK2 README.TXT\r\n");
  const CheckRun run = run_check(dir, {"-k", "DISK1.img", "-k", "DISK2.img"});
  fs::remove_all(dir);
  EXPECT_EQ(run.out,
            "DISK2.img/PART2.TXT:2: error: COPY: file 'README.TXT' is not on disk 'DISK2'\n"
            "1 error, 0 warnings in 2 scripts\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 1);
}

INSTANTIATE_TEST_SUITE_P(Folders, CheckCases, ::testing::ValuesIn(case_names()), [](const auto& test) {
  std::string name = test.param;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
});

}  // namespace
