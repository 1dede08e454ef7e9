// The fault sweep: end-to-end cases re-run with one host call failing.
//
// Each case of the list below runs once cleanly under the fault library,
// which counts its host calls by kind; then once for every call of every
// kind with that call failing. Every run must end, and not by a signal:
// either it completes as the clean run did (perhaps after a question that
// refused an answer once more), or it stops with a non-zero status and a
// message (text on standard output or error that the clean run did not
// print there). It may leave each file as it was before the run, as the
// clean run left it, or as a beginning of that (a copy cut short), and
// touches nothing outside its directory (it opens no file for writing
// there); a file the clean run wrote and removed again may be left. A
// failing read of the keyboard is the end of input, so a stop there needs
// no message of its own. See README.md.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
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
using dosinst::testing::replace_all;
using dosinst::testing::split;
using dosinst::testing::table_row;
using dosinst::testing::TableRow;
using dosinst::testing::Tree;
using dosinst::testing::tree_of;

const fs::path cases_dir = DOSINST_CASES_DIR;
constexpr auto RUN_TIMEOUT = std::chrono::seconds(10);

// The cases swept: a folder under the cases, or "folder/row" of a folder's
// table. Together they make every kind of host call the installer has.
const char* const SWEPT_CASES[] = {
    "demo",                              // the whole demo set: three disks, CONTINUE, DRIVER, a program
    "copy/replace-and-append",           // COPY creating, replacing and appending
    "xcopy/three-parts-on-three-disks",  // XCOPY joining parts across disks
    "scopy/records",                     // SCOPY unpacking records
    "delete/existing",                   // DELETE
    "disks/chain-of-three-disks",        // a CONTINUE chain
    "exec/run-command-line",             // EXECUTE and RUN through the interpreter
    "exec/expansions",                   // programs started directly, on two disks
    "vars/create-after-y",               // a directory created after a question
    "proposals/worked-example",          // AUTOEXEC and CONFIG proposals written
    "dosbox-conf/written-after-the-proposals",  // the DOSBox configuration written last
};

// A fault the sweep found in the installer and left to be fixed: a run of
// `kind` in `case_name` ("*": any case) whose finding is exactly `finding`
// counts as known instead of failing. Each entry goes once the fault is
// fixed. They are marked by what happens, not by the call's number, as the
// numbers move whenever the installer's calls change.
struct KnownFault {
  const char* case_name;
  const char* kind;
  const char* finding;
  const char* why;
};

const char* const NO_CLEAN_RESULT = "exit status 0 without the clean run's result";

// None is known at present.
const std::vector<KnownFault> KNOWN_FAULTS = {};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// One case as the case runner reads it; texts keep their {T}.
struct Case {
  std::string name;
  fs::path dir;
  std::vector<std::string> args;
  std::vector<std::string> env;
  std::string input;
  std::string cwd;
  std::string output;
  int status = 0;
  bool found = false;
};

Case load_case(const std::string& name) {
  Case c;
  c.name = name;
  if (fs::exists(cases_dir / name / "stdout")) {
    c.dir = cases_dir / name;
    c.args = lines_of(read_all(c.dir / "args"));
    c.input = read_all(c.dir / "stdin");
    c.output = read_all(c.dir / "stdout");
    if (fs::exists(c.dir / "status")) c.status = std::stoi(read_all(c.dir / "status"));
    c.found = true;
  } else {
    const fs::path folder = cases_dir / fs::path(name).parent_path();
    const std::string row_name = fs::path(name).filename().string();
    for (const auto& line : lines_of(read_all(folder / "table.tsv"))) {
      const auto cells = split(line, '\t');
      if (line.empty() || line[0] == '#' || cells.size() < 5 || cells[0] != row_name) continue;
      c.dir = folder;
      TableRow row = table_row(cells);
      c.args = row.args;
      c.input = row.input;
      c.output = row.output;
      c.status = row.status;
      c.found = true;
    }
  }
  c.env = lines_of(read_all(c.dir / "env"));
  if (fs::exists(c.dir / "cwd")) c.cwd = lines_of(read_all(c.dir / "cwd")).at(0);
  return c;
}

int run_shell(const fs::path& script, const fs::path& cwd, const Case& c, const std::string& temp) {
  std::string command = "cd '" + cwd.string() + "' && env -i";
  for (const auto& e : c.env) command += " '" + replace_all(e, "{T}", temp) + "'";
  const char* host_path = std::getenv("PATH");
  command += " PATH='" + std::string(host_path != nullptr ? host_path : "/usr/bin:/bin") + "'";
  command += " DOSINST='" DOSINST_BINARY "' DOSINST_PACK='" DOSINST_PACK_BINARY
             "' SOURCE='" DOSINST_SOURCE_DIR "' DOS_PROGRAMS='" DOSINST_DOS_PROGRAMS_DIR "' CASE='" +
             c.dir.string() + "' /bin/sh '" + script.string() + "'";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool starts_with(const std::string& text, const std::string& head) {
  return text.size() >= head.size() && text.compare(0, head.size(), head) == 0;
}

struct RunResult {
  bool timed_out = false;
  int signal = 0;
  int status = -1;
  std::string out;
  std::string err;
  Tree tree;
  std::map<std::string, long> counts;
  bool injected = false;
  bool closed_written = false;    // the failing call was the close of a file written to
  std::set<std::string> written;  // files and directories it opened for writing or made, below its directory
  std::string outside;            // what changed outside the run's directory
};

// Runs are made side by side. A child forked while another run's files are
// being written would hold them open, and a program among them could then
// not be started ("text file busy"); so no fork comes while files are
// written.
std::mutex fork_lock;

// A fresh directory laid out as scratch/{t,neighbour,...}: the case runs
// in t, and neighbour stands for everything outside it.
fs::path make_scratch() {
  char templ[] = "/tmp/dosinst-fault-XXXXXX";
  if (mkdtemp(templ) == nullptr) return {};
  const fs::path scratch = templ;
  fs::create_directories(scratch / "neighbour");
  std::lock_guard<std::mutex> writing(fork_lock);
  std::ofstream(scratch / "neighbour" / "KEEP.TXT") << "not the installer's\n";
  return scratch;
}

std::string outside_changes(const fs::path& scratch) {
  std::string changes;
  for (const auto& entry : fs::directory_iterator(scratch)) {
    const std::string name = entry.path().filename().string();
    if (name != "t" && name != "neighbour" && name != "stdin" && name != "stdout" && name != "stderr" &&
        name != "counts")
      changes += "created " + name + "; ";
  }
  std::vector<std::string> neighbour;
  for (const auto& entry : fs::directory_iterator(scratch / "neighbour"))
    neighbour.push_back(entry.path().filename().string());
  if (neighbour != std::vector<std::string>{"KEEP.TXT"} ||
      read_all(scratch / "neighbour" / "KEEP.TXT") != "not the installer's\n")
    changes += "changed the neighbouring directory; ";
  return changes;
}

RunResult run_case(const Case& c, const fs::path& prepared, const std::string& fault) {
  RunResult run;
  const fs::path scratch = make_scratch();
  if (scratch.empty()) {
    run.status = -2;
    return run;
  }
  const fs::path temp = scratch / "t";
  std::unique_lock<std::mutex> forking(fork_lock);
  copy_tree(prepared, temp);
  std::ofstream(scratch / "stdin", std::ios::binary) << c.input;

  std::vector<std::string> args{DOSINST_BINARY};
  for (const auto& a : c.args) args.push_back(replace_all(a, "{T}", temp.string()));
  // As the case runner has it: no record in a state folder the case does not name.
  const auto names = [](const std::vector<std::string>& words, const char* prefix) {
    return std::any_of(words.begin(), words.end(),
                       [prefix](const std::string& w) { return w.starts_with(prefix); });
  };
  if (!names(c.env, "XDG_STATE_HOME=") && !names(args, "--log") && !names(args, "--undo") &&
      !names(args, "--no-log"))
    args.insert(args.begin() + 1, "--no-log");
  std::vector<std::string> env;
  for (const auto& e : c.env) env.push_back(replace_all(e, "{T}", temp.string()));
  // A sanitizer's runtime wants to be loaded first; the library comes first
  // here, and forwards to it.
  const char* asan = std::getenv("ASAN_OPTIONS");
  env.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? std::string(asan) + ":" : "") +
                "verify_asan_link_order=0");
  for (const char* keep : {"UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char* v = std::getenv(keep)) env.push_back(std::string(keep) + "=" + v);
  env.push_back("LD_PRELOAD=" DOSINST_FAULT_SHIM);
  env.push_back("DOSINST_FAULT_COUNT=" + (scratch / "counts").string());
  if (!fault.empty()) env.push_back("DOSINST_FAULT=" + fault);
  const fs::path cwd = c.cwd.empty() ? temp : temp / c.cwd;
  const std::string in_path = (scratch / "stdin").string(), out_path = (scratch / "stdout").string(),
                    err_path = (scratch / "stderr").string();
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    const int in = open(in_path.c_str(), O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || chdir(cwd.c_str()) != 0) _exit(121);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execve(argv[0], argv.data(), envp.data());
    _exit(122);
  }
  forking.unlock();
  // The run is reaped only after its process group is gone, so that the
  // group's number cannot yet belong to another run.
  const auto deadline = std::chrono::steady_clock::now() + RUN_TIMEOUT;
  for (;;) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
      break;
    if (std::chrono::steady_clock::now() > deadline) {
      run.timed_out = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  kill(-pid, SIGKILL);  // the run when it hangs, and any program it started and left behind
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  if (WIFSIGNALED(wstatus) && !run.timed_out) run.signal = WTERMSIG(wstatus);
  if (WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
  run.out = replace_all(read_all(out_path), temp.string(), "{T}");
  run.err = replace_all(read_all(err_path), temp.string(), "{T}");
  run.tree = tree_of(temp, temp.string());
  for (const auto& line : lines_of(read_all(scratch / "counts"))) {
    const auto words = split(line, ' ');
    if (words.size() == 2 && words[0] != "wrote") run.counts[words[0]] = std::stol(words[1]);
    if (words.size() >= 3 && words[0] == "injected") run.injected = true;
    if (words.size() == 4 && words[0] == "injected" && words[3] == "written") run.closed_written = true;
    if (starts_with(line, "wrote " + temp.string() + "/"))
      run.written.insert(line.substr(std::string("wrote ").size() + temp.string().size() + 1));
    else if (starts_with(line, "wrote ")) run.outside += line + "; ";
  }
  run.outside += outside_changes(scratch);
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
  return run;
}

// What in `got` no run may leave: an entry that is neither as before the run
// nor as the clean run left it, nor a beginning of the clean run's file, nor
// one the clean run wrote on its way and removed again.
std::string tree_damage(const Tree& got, const Tree& before, const Tree& clean,
                        const std::set<std::string>& written) {
  std::map<std::string, int> paths;
  for (const Tree* t : {&got, &before, &clean})
    for (const auto& entry : *t) paths[entry.first] = 0;
  std::string damage;
  auto at = [](const Tree& t, const std::string& p) {
    auto it = t.find(p);
    return it == t.end() ? std::string("(none)") : it->second;
  };
  for (const auto& [path, ignored] : paths) {
    const std::string g = at(got, path), b = at(before, path), c = at(clean, path);
    if (g == b || g == c) continue;
    if (starts_with(g, "file: ") && starts_with(c, "file: ") && starts_with(c, g)) continue;
    if (b == "(none)" && c == "(none)" && written.count(path) != 0) continue;
    damage += path + " is " + (g == "(none)" ? g : g.substr(0, 40)) + "; ";
  }
  return damage;
}

int count_of(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Whether `out` is `clean` with one stretch put in that refuses an answer
// once more: a directory that could not be examined fails the change of
// directory, which asks whether to create it, and the question comes again.
bool asked_again(const std::string& out, const std::string& clean) {
  if (out.size() <= clean.size()) return false;
  std::size_t same = 0;
  while (same < clean.size() && out[same] == clean[same]) ++same;
  const std::size_t extra = out.size() - clean.size();
  return out.compare(same + extra, std::string::npos, clean, same) == 0 &&
         count_of(out, "\n    Invalid path <") > count_of(clean, "\n    Invalid path <");
}

// What became of a run with a fault: an outcome that is allowed, or else a
// finding.
void classify(const RunResult& run, const RunResult& clean, const std::string& kind, std::string& outcome,
              std::string& finding) {
  const bool as_clean =
      run.status == clean.status && run.out == clean.out && run.err == clean.err && run.tree == clean.tree;
  const bool sanitizer =
      run.err.find("Sanitizer") != std::string::npos || run.err.find("runtime error:") != std::string::npos;
  if (run.timed_out) finding = "hang: no end within 10 s";
  else if (sanitizer) finding = "sanitizer report";
  else if (run.signal != 0) finding = "crash: ended by signal " + std::to_string(run.signal);
  else if (!run.injected) finding = "the run went another way before the call that was to fail";
  else if (as_clean && run.closed_written) finding = "a failing close of a written file went unreported";
  else if (as_clean) outcome = "completed";
  else if (run.status == clean.status && run.err == clean.err && run.tree == clean.tree &&
           !run.closed_written && asked_again(run.out, clean.out))
    outcome = "completed after a question asked again";
  else if (run.status == 0) finding = NO_CLEAN_RESULT;
  else if (!starts_with(clean.out, run.out) || !starts_with(clean.err, run.err))
    outcome = "stopped with a message";
  else if (kind == "input") outcome = "stopped as at the end of input";
  else finding = "stopped (status " + std::to_string(run.status) + ") without a message";
}

// The figures of the whole sweep, printed at its end.
struct Figures {
  std::mutex lock;
  int cases = 0;
  long runs = 0;
  std::map<std::string, long> outcomes;
  std::map<std::string, std::map<std::string, long>> per_kind;  // kind -> outcome -> runs
};

Figures figures;

class FaultSweep : public ::testing::TestWithParam<std::string> {};

TEST_P(FaultSweep, EveryCallFailingOnce) {
  const Case c = load_case(GetParam());
  ASSERT_TRUE(c.found) << "no such case: " << c.name;

  // The case's starting tree, with its prepare.sh run, is the template of
  // every run.
  const fs::path base = make_scratch();
  ASSERT_FALSE(base.empty());
  struct Remove {
    fs::path path;
    ~Remove() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  } remove_base{base};
  const fs::path prepared = base / "t";
  if (fs::exists(c.dir / "before")) copy_tree(c.dir / "before", prepared);
  else fs::create_directories(prepared);
  if (fs::exists(c.dir / "prepare.sh")) {
    const int rc = run_shell(c.dir / "prepare.sh", prepared, c, prepared.string());
    if (rc == 77) GTEST_SKIP() << read_all(c.dir / "skip-reason");
    ASSERT_EQ(rc, 0) << "prepare.sh failed";
  }
  const Tree before = tree_of(prepared, prepared.string());

  // The clean run under the library is the case's own result.
  const RunResult clean = run_case(c, prepared, "");
  ASSERT_FALSE(clean.timed_out);
  ASSERT_EQ(clean.signal, 0);
  ASSERT_EQ(clean.out, c.output) << "the clean run's output differs from the case's";
  ASSERT_EQ(clean.status, c.status);
  ASSERT_FALSE(clean.counts.empty()) << "the fault library counted nothing";
  ASSERT_EQ(clean.outside, "");

  // FAULT_SWEEP_ONLY=KIND:N runs that one fault and shows all it printed.
  const char* only = std::getenv("FAULT_SWEEP_ONLY");
  // FAULT_SWEEP_LIST=1 prints what became of every run.
  const bool list = std::getenv("FAULT_SWEEP_LIST") != nullptr;
  std::vector<std::pair<std::string, long>> faults;
  for (const auto& [kind, count] : clean.counts)
    for (long n = 1; n <= count; ++n)
      if (only == nullptr || kind + ":" + std::to_string(n) == only) faults.emplace_back(kind, n);

  std::atomic<std::size_t> next{0};
  std::mutex report_lock;
  std::vector<std::string> findings;
  std::map<std::string, long> outcomes;
  std::map<std::string, std::map<std::string, long>> per_kind;
  auto work = [&] {
    for (std::size_t i; (i = next++) < faults.size();) {
      const auto& [kind, n] = faults[i];
      const std::string fault = kind + ":" + std::to_string(n);
      const RunResult run = run_case(c, prepared, fault);
      if (only != nullptr) {
        std::lock_guard<std::mutex> guard(report_lock);
        std::printf("%s %s: status %d, signal %d\n--- stdout:\n%s\n--- stderr:\n%s\n--- clean stdout:\n%s\n",
                    c.name.c_str(), fault.c_str(), run.status, run.signal, run.out.c_str(), run.err.c_str(),
                    clean.out.c_str());
      }
      std::string outcome, finding;
      classify(run, clean, kind, outcome, finding);
      const std::string damage = tree_damage(run.tree, before, clean.tree, clean.written);
      auto add = [&finding](const std::string& more) { finding += (finding.empty() ? "" : "; ") + more; };
      if (!damage.empty()) add("files: " + damage);
      if (!run.outside.empty()) add("outside: " + run.outside);

      std::lock_guard<std::mutex> guard(report_lock);
      if (list)
        std::printf("run %s %s: %s\n", c.name.c_str(), fault.c_str(),
                    finding.empty() ? outcome.c_str() : finding.c_str());
      if (finding.empty()) {
        ++outcomes[outcome];
        ++per_kind[kind][outcome];
        continue;
      }
      const KnownFault* known = nullptr;
      for (const auto& k : KNOWN_FAULTS)
        if ((std::string(k.case_name) == "*" || c.name == k.case_name) && kind == k.kind &&
            finding == k.finding)
          known = &k;
      if (known != nullptr) {
        ++outcomes[std::string("known fault: ") + known->why];
        ++per_kind[kind]["known fault"];
        continue;
      }
      ++outcomes["FAULT"];
      ++per_kind[kind]["FAULT"];
      findings.push_back(c.name + " " + fault + ": " + finding + "\n  status " + std::to_string(run.status) +
                         ", stdout tail: " + run.out.substr(run.out.size() > 120 ? run.out.size() - 120 : 0) +
                         "\n  stderr: " + run.err);
    }
  };
  const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  std::vector<std::thread> pool;
  for (unsigned w = 0; w < workers; ++w) pool.emplace_back(work);
  for (auto& t : pool) t.join();

  std::sort(findings.begin(), findings.end());
  for (const auto& f : findings) ADD_FAILURE() << f;

  std::lock_guard<std::mutex> guard(figures.lock);
  ++figures.cases;
  figures.runs += static_cast<long>(faults.size());
  for (const auto& [outcome, count] : outcomes) figures.outcomes[outcome] += count;
  for (const auto& [kind, counts] : per_kind)
    for (const auto& [outcome, count] : counts) figures.per_kind[kind][outcome] += count;
  std::string line = c.name + ":";
  for (const auto& [kind, count] : clean.counts)
    if (count > 0) line += " " + kind + " " + std::to_string(count);
  std::printf("%s\n", line.c_str());
}

INSTANTIATE_TEST_SUITE_P(Cases, FaultSweep,
                         ::testing::ValuesIn(std::vector<std::string>(std::begin(SWEPT_CASES),
                                                                      std::end(SWEPT_CASES))),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                           std::string name;
                           for (char ch : param.param)
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

class PrintFigures : public ::testing::Environment {
 public:
  void TearDown() override {
    std::printf("\nfault sweep: %d cases, %ld injected faults\n", figures.cases, figures.runs);
    std::printf("outcomes:\n");
    for (const auto& [outcome, count] : figures.outcomes) std::printf("  %6ld %s\n", count, outcome.c_str());
    std::printf("by kind of call:\n");
    for (const auto& [kind, counts] : figures.per_kind) {
      long total = 0;
      std::string parts;
      for (const auto& [outcome, count] : counts) {
        total += count;
        parts += (parts.empty() ? "" : ", ") + outcome + " " + std::to_string(count);
      }
      std::printf("  %-9s %5ld: %s\n", kind.c_str(), total, parts.c_str());
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new PrintFigures);
  return RUN_ALL_TESTS();
}
