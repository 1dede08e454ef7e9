// --help and --version of every program: what each prints first, the short
// and long forms alike.
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "version.h"

namespace {

// Each program is started through a shell, and its merged output and exit status are compared with
// fixed texts. `run` collects both into an Output, `first_line` cuts out the part that must match
// exactly, and the test loops over a table in which each program has one row.
struct Output {
  std::string out;
  int status = -1;
};

Output run(const std::string& binary, const char* option) {
  // The quotes keep a path with spaces one word, and 2>&1 sends stderr into the same pipe, so a
  // stray diagnostic shows in the compared text.
  const std::string command = "'" + binary + "' " + option + " 2>&1";
  Output result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.out.append(buffer, n);
  const int status = ::pclose(pipe);
  // If the shell did not exit normally, status stays -1, which the expected 0 cannot match.
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

// Without a newline find gives npos, and the whole text is returned.
std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

TEST(Usage, HelpAndVersionOfEveryProgram) {
  const struct {
    const char* binary;
    const char* name;
    const char* usage;
  } programs[] = {
      {DOSINST_BINARY, "dosinst", "Usage: dosinst [OPTION]... [--] [ARG]..."},
      {DOSINST_CHECK_BINARY, "dosinst-check",
       "Usage: dosinst-check [--disk [LABEL=]PATH]... [--set PATH] [--drive L:=DIR]... [--video PROFILE] [SCRIPT]"},
      {DOSINST_PACK_BINARY, "dosinst-pack", "Usage: dosinst-pack [-o OUT] IN..."},
  };
  for (const auto& program : programs) {
    const Output help = run(program.binary, "--help");
    EXPECT_EQ(help.status, 0) << program.name;
    EXPECT_EQ(first_line(help.out), program.usage);
    EXPECT_EQ(run(program.binary, "-h").out, help.out) << program.name;

    const Output version = run(program.binary, "--version");
    EXPECT_EQ(version.status, 0) << program.name;
    EXPECT_EQ(first_line(version.out), std::string(program.name) + " " DOSINST_VERSION);
    EXPECT_TRUE(version.out.ends_with(dosinst::COPYRIGHT_TEXT)) << version.out;
    EXPECT_EQ(run(program.binary, "-V").out, version.out) << program.name;
  }
}

}  // namespace
