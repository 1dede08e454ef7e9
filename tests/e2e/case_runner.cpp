// Runs every end-to-end case: a folder under cases/ that holds the expected
// standard output of one run of the real binary. See cases/README.md.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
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

using dosinst::testing::copy_tree;
using dosinst::testing::read_all;
using dosinst::testing::split;
using dosinst::testing::table_row;
using dosinst::testing::TableRow;
using dosinst::testing::tree_of;

const fs::path cases_dir = DOSINST_CASES_DIR;

// The search restarts at the front after each replacement, so `temp` must not itself contain {T},
// or the loop would not end.
std::string substitute(std::string text, const std::string& temp) {
  for (std::size_t at; (at = text.find("{T}")) != std::string::npos;) text.replace(at, 3, temp);
  return text;
}

// A missing file gives no lines, which lets a case leave out env or args. A blank line in the file
// is kept as an empty string, and a CR before the line feed stays in the text.
std::vector<std::string> lines_of(const fs::path& p) {
  std::vector<std::string> lines;
  if (!fs::exists(p)) return lines;
  std::istringstream in(read_all(p));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Printable form of bytes for failure messages.
std::string visible(const std::string& bytes) {
  std::string out;
  // Unsigned, so bytes from 0x80 up take the hex branch as two digits instead of comparing as
  // negative numbers.
  for (unsigned char c : bytes) {
    // The escape is followed by a real line break, so the report keeps the line structure of the
    // output.
    if (c == '\n') out += "\\n\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (c < 32 || c >= 127) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else out += static_cast<char>(c);
  }
  return out;
}

struct RunResult {
  int status = -1;
  bool timed_out = false;
  std::string out;
  std::string err;
};

// Runs args[0] without a shell, with `env` as its whole environment. Output goes to files rather
// than pipes, so a run that prints a lot cannot block while the parent only polls for its end.
RunResult run_binary(const std::vector<std::string>& args, const std::vector<std::string>& env,
                     const fs::path& cwd, const fs::path& stdin_file, const fs::path& scratch) {
  const fs::path out_file = scratch / "stdout";
  const fs::path err_file = scratch / "stderr";
  const pid_t pid = fork();
  if (pid == 0) {
    // The files are opened before chdir, so relative paths would still resolve against the
    // runner's own folder.
    const int in = open(stdin_file.c_str(), O_RDONLY);
    const int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // 121 (setup failed) and 122 (execve failed) come back as the run's status. _exit is used
    // because exit would flush stdio buffers copied from the test process.
    if (in < 0 || out < 0 || err < 0 || chdir(cwd.c_str()) != 0) _exit(121);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    execve(argv[0], argv.data(), envp.data());
    _exit(122);
  }
  RunResult result;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  int wstatus = 0;
  // WNOHANG gives 0 while the child still runs. After the deadline the child is killed and then
  // waited for without WNOHANG, which reaps it and fills `wstatus`.
  while (waitpid(pid, &wstatus, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &wstatus, 0);
      result.timed_out = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Death by signal is mapped as shells do it: SIGSEGV (11) becomes 139, SIGKILL (9) becomes 137.
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  result.out = read_all(out_file);
  result.err = read_all(err_file);
  return result;
}

// Runs a case's prepare.sh or check.sh in `cwd` with a cleared environment plus `env`. Values are
// wrapped in single quotes without escaping, so none may contain a single quote.
int run_shell(const fs::path& script, const fs::path& cwd, const std::vector<std::string>& env) {
  std::string command = "cd '" + cwd.string() + "' && env -i";
  for (const auto& e : env) command += " '" + e + "'";
  // The scripts are the host's: they get the host's search path.
  const char* host_path = std::getenv("PATH");
  // Placed after the case's variables so that it overrides a PATH set there; the binary under test
  // still gets the case's own.
  command += " PATH='" + std::string(host_path != nullptr ? host_path : "/usr/bin:/bin") + "'";
  command += " DOSINST='" DOSINST_BINARY "' DOSINST_PACK='" DOSINST_PACK_BINARY
             "' DOSINST_CHECK='" DOSINST_CHECK_BINARY "' TD0_WRITE='" DOSINST_TD0_WRITE
             "' SOURCE='" DOSINST_SOURCE_DIR "' DOS_PROGRAMS='" DOSINST_DOS_PROGRAMS_DIR "' CASE='" +
             script.parent_path().string() + "' /bin/sh '" + script.string() + "'";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One run: from a case folder, or from one row of a folder's table.tsv.
struct CaseSpec {
  // For a folder case only `dir` and `name` are filled, and the test reads the rest from the
  // folder. The fields from `args` on count only when `from_table` is set.
  fs::path dir;
  std::string name;
  bool from_table = false;
  std::vector<std::string> args;
  std::string input;
  std::string output;
  std::string error;
  int status = 0;
};

std::vector<CaseSpec> find_cases() {
  std::vector<CaseSpec> cases;
  for (const auto& entry : fs::recursive_directory_iterator(cases_dir)) {
    if (!entry.is_regular_file()) continue;
    const fs::path dir = entry.path().parent_path();
    // The relative folder names the case: copy/basic/stdout gives "copy/basic", and a row named
    // "x" in copy/table.tsv gives "copy/x".
    const std::string rel = fs::relative(dir, cases_dir).string();
    if (entry.path().filename() == "stdout") {
      CaseSpec spec;
      spec.dir = dir;
      spec.name = rel;
      cases.push_back(spec);
    } else if (entry.path().filename() == "table.tsv") {
      for (const auto& line : lines_of(entry.path())) {
        if (line.empty() || line[0] == '#') continue;
        const auto cells = split(line, '\t');
        if (cells.size() != 5 && cells.size() != 6) {
          ADD_FAILURE() << entry.path() << ": a row needs 5 or 6 cells: " << line;
          continue;
        }
        CaseSpec spec;
        spec.dir = dir;
        const TableRow row = table_row(cells);
        spec.name = rel + "/" + row.name;
        spec.from_table = true;
        spec.args = row.args;
        spec.input = row.input;
        spec.output = row.output;
        spec.status = row.status;
        spec.error = row.error;
        cases.push_back(spec);
      }
    }
  }
  // Directory iteration has no defined order; sorting keeps the order of the tests stable between
  // runs.
  std::sort(cases.begin(), cases.end(), [](const CaseSpec& a, const CaseSpec& b) { return a.name < b.name; });
  return cases;
}

class Case : public ::testing::TestWithParam<CaseSpec> {};

TEST_P(Case, Run) {
  const CaseSpec& spec = GetParam();
  const fs::path dir = spec.dir;
  char templ[] = "/tmp/dosinst-e2e-XXXXXX";
  ASSERT_NE(mkdtemp(templ), nullptr);
  const fs::path scratch = templ;
  // The case's tree sits one level below scratch, so the captured stdout, stderr and stdin files
  // do not show up in the tree comparison.
  const fs::path temp = scratch / "t";
  fs::create_directories(temp);
  if (fs::exists(dir / "before")) copy_tree(dir / "before", temp);

  std::vector<std::string> env;
  for (const auto& line : lines_of(dir / "env")) env.push_back(substitute(line, temp.string()));
  // The binary sees nothing of the runner's environment, so sanitizer settings have to be handed
  // on explicitly.
  for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char* v = std::getenv(keep)) env.push_back(std::string(keep) + "=" + v);

  if (fs::exists(dir / "prepare.sh")) {
    const int rc = run_shell(dir / "prepare.sh", temp, env);
    // Status 77 from prepare.sh means the case cannot run here. The scratch folder is removed
    // first because GTEST_SKIP returns from the test.
    if (rc == 77) {
      fs::remove_all(scratch);
      GTEST_SKIP() << read_all(dir / "skip-reason");
    }
    ASSERT_EQ(rc, 0) << "prepare.sh failed";
  }

  std::vector<std::string> args{DOSINST_BINARY};
  for (const auto& line : spec.from_table ? spec.args : lines_of(dir / "args"))
    args.push_back(substitute(line, temp.string()));
  // A run records itself in the user's state folder unless told otherwise;
  // a case has that record only when its env names the folder.
  const auto names = [](const std::vector<std::string>& words, const char* prefix) {
    return std::any_of(words.begin(), words.end(),
                       [prefix](const std::string& w) { return w.starts_with(prefix); });
  };
  // Prefixes are compared, so "--log=FILE" counts as well as "--log". The option is inserted right
  // behind the program path, ahead of the case's own arguments.
  if (!names(env, "XDG_STATE_HOME=") && !names(args, "--log") && !names(args, "--undo") &&
      !names(args, "--no-log"))
    args.insert(args.begin() + 1, "--no-log");
  fs::path cwd = temp;
  // The first line of `cwd` is a path below the case's tree; an empty file makes at(0) throw,
  // which fails the test.
  if (fs::exists(dir / "cwd")) cwd = temp / lines_of(dir / "cwd").at(0);
  fs::path input = fs::exists(dir / "stdin") ? dir / "stdin" : fs::path("/dev/null");
  if (spec.from_table) {
    input = scratch / "stdin";
    std::ofstream(input, std::ios::binary) << spec.input;
  }

  const RunResult result = run_binary(args, env, cwd, input, scratch);
  if (result.timed_out) {
    ADD_FAILURE() << "the run did not end";
    // check.sh also cleans up after the case (a mounted drive, say).
    if (fs::exists(dir / "check.sh")) run_shell(dir / "check.sh", temp, env);
    return;
  }

  const std::string expected_out = spec.from_table ? spec.output : read_all(dir / "stdout");
  EXPECT_EQ(result.out, expected_out) << "standard output differs\n--- got:\n"
                                      << visible(result.out) << "\n--- expected:\n"
                                      << visible(expected_out);
  // {T} is replaced in the expected standard error only; the expected standard output is compared
  // as written.
  const std::string expected_err = substitute(spec.from_table              ? spec.error
                                              : fs::exists(dir / "stderr") ? read_all(dir / "stderr")
                                                                           : std::string(),
                                              temp.string());
  EXPECT_EQ(result.err, expected_err) << "standard error differs\n--- got:\n" << visible(result.err);
  const int expected_status = spec.from_table              ? spec.status
                              : fs::exists(dir / "status") ? std::stoi(read_all(dir / "status"))
                                                           : 0;
  EXPECT_EQ(result.status, expected_status) << "exit status";

  // A check.sh takes the place of the tree comparison, so it has to verify the files itself.
  if (fs::exists(dir / "check.sh")) {
    EXPECT_EQ(run_shell(dir / "check.sh", temp, env), 0) << "check.sh failed";
  } else {
    const auto got = tree_of(temp);
    // Without an `after` folder the run must leave the tree just as `before` had it.
    const auto want = tree_of(fs::exists(dir / "after") ? dir / "after" : dir / "before");
    for (const auto& [path, what] : want) {
      auto it = got.find(path);
      if (it == got.end())
        ADD_FAILURE() << "missing after the run: " << path << " (" << visible(what.substr(0, 80)) << ")";
      else EXPECT_EQ(visible(it->second), visible(what)) << "differs after the run: " << path;
    }
    // The loop above finds missing and changed entries; this one finds those that the run added.
    for (const auto& [path, what] : got)
      if (want.count(path) == 0)
        ADD_FAILURE() << "left behind by the run: " << path << " (" << visible(what.substr(0, 80)) << ")";
  }
  if (!HasFailure()) fs::remove_all(scratch);
  else std::fprintf(stderr, "the run's directory is kept: %s\n", scratch.c_str());
}

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// CaseSpec; otherwise failures would print the struct's raw bytes.
void PrintTo(const CaseSpec& spec, std::ostream* os) { *os << spec.name; }

// googletest accepts only letters, digits and underscores here, so "copy/a-b" becomes "copy_a_b".
// Names must also stay unique afterwards: "a-b" and "a_b" in one folder would clash.
std::string case_name(const ::testing::TestParamInfo<CaseSpec>& info) {
  std::string name;
  for (char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, Case, ::testing::ValuesIn(find_cases()), case_name);

}  // namespace
