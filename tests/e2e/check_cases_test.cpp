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
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

const fs::path CASES = fs::path(DOSINST_SOURCE_DIR) / "tests/check/cases";

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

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

TEST_P(CheckCases, ReportsExactlyItsFault) {
  const fs::path dir = CASES / GetParam();
  std::vector<std::string> args{"install.txt"};
  if (fs::exists(dir / "args")) {
    args.clear();
    std::istringstream lines(replaced(read_all(dir / "args"), "{SOURCE}", DOSINST_SOURCE_DIR));
    for (std::string line; std::getline(lines, line);) args.push_back(line);
  }
  const fs::path err_file = fs::temp_directory_path() / ("dosinst-check-case-" + std::to_string(::getpid()));
  std::string command = "cd " + shell_quoted(dir.string()) + " && exec " + shell_quoted(DOSINST_CHECK_BINARY);
  for (const std::string& arg : args) command += " " + shell_quoted(arg);
  command += " 2>" + shell_quoted(err_file.string()) + " </dev/null";

  std::FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int wait_status = ::pclose(pipe);
  const std::string err = read_all(err_file);
  fs::remove(err_file);

  const std::string expected = read_all(dir / "expected");
  EXPECT_EQ(out, expected);
  EXPECT_EQ(err, fs::exists(dir / "stderr") ? read_all(dir / "stderr") : "");
  const int status = fs::exists(dir / "status") ? std::stoi(read_all(dir / "status"))
                                                : (expected.find(": error: ") != std::string::npos ? 1 : 0);
  ASSERT_TRUE(WIFEXITED(wait_status));
  EXPECT_EQ(WEXITSTATUS(wait_status), status);
}

INSTANTIATE_TEST_SUITE_P(Folders, CheckCases, ::testing::ValuesIn(case_names()), [](const auto& test) {
  std::string name = test.param;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
});

}  // namespace
