// The kill sweep: an installation with a run log, and its undo, killed with
// SIGKILL before each host call that can change a file (through the fault
// library's DOSINST_FAULT=KIND:N:kill), one call a run.
//
// Installation: after the kill, --undo must put drive C: back as it was
// before, byte for byte, with every mode and time: no directory made or
// file written may be one the log does not name.
// Undo: after the kill every file of C: is whole (as installed, or as it
// was before), and a second --undo finishes the work, byte for byte.
//
// The tree is the case undo/replace-append-delete: files replaced, appended
// to and deleted, a directory made after a question, proposals written.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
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

const fs::path CASE = fs::path(DOSINST_CASES_DIR) / "undo" / "replace-append-delete";
// The calls before which a run is killed: every one that changes a file or
// directory, and the opens (an open may create).
const char* const KINDS[] = {"open",   "write", "close", "mkdir",  "unlink",
                             "rename", "chmod", "chown", "utimes", "truncate"};

struct Outcome {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::map<std::string, long> counts;
};

// Runs dosinst with `args` in `dir`, under the fault library with `fault`
// (empty: only counting), or without it when `shim` is false.
Outcome run(const fs::path& dir, const std::vector<std::string>& args, bool shim,
            const std::string& fault = "") {
  std::vector<std::string> argv{DOSINST_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> env{"PATH=/usr/bin:/bin"};
  const char* asan = std::getenv("ASAN_OPTIONS");
  env.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? std::string(asan) + ":" : "") +
                "verify_asan_link_order=0");
  const fs::path counts = dir / "counts";
  if (shim) {
    env.push_back("LD_PRELOAD=" DOSINST_FAULT_SHIM);
    env.push_back("DOSINST_FAULT_COUNT=" + counts.string());
    if (!fault.empty()) env.push_back("DOSINST_FAULT=" + fault);
  }
  std::vector<char*> a, e;
  for (auto& s : argv) a.push_back(s.data());
  a.push_back(nullptr);
  for (auto& s : env) e.push_back(s.data());
  e.push_back(nullptr);
  const fs::path out = dir / "out";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    const int in = ::open("/dev/null", O_RDONLY);
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || fd < 0 || ::chdir(dir.c_str()) != 0) ::_exit(121);
    ::dup2(in, 0);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    ::execve(a[0], a.data(), e.data());
    ::_exit(122);
  }
  Outcome r;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, &wstatus, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ::kill(-pid, SIGKILL);
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  r.out = read_all(out);
  std::istringstream lines(read_all(counts));
  for (std::string line; std::getline(lines, line);) {
    const auto words = split(line, ' ');
    if (words.size() == 2 && words[0] != "wrote") r.counts[words[0]] = std::stol(words[1]);
  }
  std::error_code ignored;
  fs::remove(counts, ignored);
  return r;
}

// Every entry below `root`: kind, mode, and for a file its time and bytes.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    struct stat st;
    if (::lstat(entry.path().c_str(), &st) != 0) continue;
    std::string value = std::to_string(st.st_mode) + " " + std::to_string(st.st_uid);
    if (S_ISREG(st.st_mode))
      value += " " + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " " +
               read_all(entry.path());
    out[entry.path().lexically_relative(root).string()] = value;
  }
  return out;
}

std::string differences(const std::map<std::string, std::string>& got,
                        const std::map<std::string, std::string>& want) {
  std::string text;
  for (const auto& [path, value] : want) {
    const auto it = got.find(path);
    if (it == got.end()) text += "missing " + path + "; ";
    else if (it->second != value) text += "changed " + path + ": " + it->second.substr(0, 60) + "; ";
  }
  for (const auto& [path, value] : got)
    if (want.count(path) == 0) text += "left " + path + "; ";
  return text;
}

// A fresh copy of the case's tree, with the modes of its prepare.sh and an
// old time on every file, so that a time not put back shows.
fs::path fresh_tree() {
  char templ[] = "/tmp/dosinst-kill-XXXXXX";
  if (::mkdtemp(templ) == nullptr) return {};
  const fs::path dir = templ;
  copy_tree(CASE / "before", dir);
  ::chmod((dir / "c" / "APP" / "OLD.DAT").c_str(), 0640);
  ::chmod((dir / "c" / "APP" / "GONE.TXT").c_str(), 0600);
  for (const auto& entry : fs::recursive_directory_iterator(dir / "c")) {
    if (!entry.is_regular_file()) continue;
    const timespec times[2] = {{1000000000, 0}, {1000000000, 123456789}};
    ::utimensat(AT_FDCWD, entry.path().c_str(), times, AT_SYMLINK_NOFOLLOW);
  }
  return dir;
}

std::vector<std::string> install_args(const fs::path& dir) {
  return {"-d",
          "C:=" + (dir / "c").string(),
          "-k",
          "D1=" + (dir / "d1").string(),
          "--answers",
          (dir / "answers.txt").string(),
          "--unattended",
          "--log",
          (dir / "run.log").string()};
}

// The kinds and numbers of the calls of a run's counts.
std::vector<std::string> points(const std::map<std::string, long>& counts) {
  std::vector<std::string> out;
  for (const char* kind : KINDS) {
    const auto it = counts.find(kind);
    for (long n = 1; it != counts.end() && n <= it->second; ++n)
      out.push_back(std::string(kind) + ":" + std::to_string(n));
  }
  return out;
}

// Runs `check` for every point on a pool of workers; the findings sorted.
template <typename Check>
std::vector<std::string> sweep(const std::vector<std::string>& all, Check check) {
  std::atomic<std::size_t> next{0};
  std::mutex lock;
  std::vector<std::string> findings;
  auto work = [&] {
    for (std::size_t i; (i = next++) < all.size();) {
      const std::string finding = check(all[i]);
      if (finding.empty()) continue;
      std::lock_guard<std::mutex> guard(lock);
      findings.push_back(all[i] + ": " + finding);
    }
  };
  std::vector<std::thread> pool;
  for (unsigned w = 0; w < std::clamp(std::thread::hardware_concurrency(), 1u, 8u); ++w)
    pool.emplace_back(work);
  for (auto& t : pool) t.join();
  std::sort(findings.begin(), findings.end());
  return findings;
}

struct Remove {
  fs::path path;
  ~Remove() {
    std::error_code ignored;
    if (!path.empty()) fs::remove_all(path, ignored);
  }
};

TEST(KillSweep, AnInstallationKilledAtAnyCallIsUndoneWhole) {
  const fs::path probe = fresh_tree();
  ASSERT_FALSE(probe.empty());
  Remove remove_probe{probe};
  const Outcome clean = run(probe, install_args(probe), true);
  ASSERT_EQ(clean.status, 0) << clean.out;
  const std::vector<std::string> all = points(clean.counts);
  ASSERT_GT(all.size(), 20u);
  const std::vector<std::string> findings = sweep(all, [](const std::string& point) -> std::string {
    const fs::path dir = fresh_tree();
    if (dir.empty()) return "no tree";
    Remove remove_dir{dir};
    const auto before = snapshot(dir / "c");
    const Outcome killed = run(dir, install_args(dir), true, point + ":kill");
    if (killed.status != 128 + SIGKILL) return "not killed: status " + std::to_string(killed.status);
    const Outcome undo = run(dir, {"--undo", (dir / "run.log").string()}, false);
    // Killed before the log had its first line: nothing was changed.
    const bool started = read_all(dir / "run.log").find("\"start\"") != std::string::npos;
    if (started && undo.status != 0) return "undo: status " + std::to_string(undo.status) + ": " + undo.out;
    const std::string changed = differences(snapshot(dir / "c"), before);
    return changed.empty() ? "" : "after undo: " + changed + " (" + undo.out + ")";
  });
  for (const auto& f : findings) ADD_FAILURE() << f;
  std::printf("kill sweep of the installation: %zu kill points, %zu findings\n", all.size(), findings.size());
}

TEST(KillSweep, AnUndoKilledAtAnyCallLeavesFilesWholeAndASecondFinishes) {
  const fs::path probe = fresh_tree();
  ASSERT_FALSE(probe.empty());
  Remove remove_probe{probe};
  ASSERT_EQ(run(probe, install_args(probe), false).status, 0);
  const Outcome clean = run(probe, {"--undo", (probe / "run.log").string()}, true);
  ASSERT_EQ(clean.status, 0) << clean.out;
  const std::vector<std::string> all = points(clean.counts);
  ASSERT_GT(all.size(), 10u);
  const std::vector<std::string> findings = sweep(all, [](const std::string& point) -> std::string {
    const fs::path dir = fresh_tree();
    if (dir.empty()) return "no tree";
    Remove remove_dir{dir};
    const auto before = snapshot(dir / "c");
    const Outcome install = run(dir, install_args(dir), false);
    if (install.status != 0) return "install: " + install.out;
    const auto installed = snapshot(dir / "c");
    const Outcome killed = run(dir, {"--undo", (dir / "run.log").string()}, true, point + ":kill");
    if (killed.status != 128 + SIGKILL) return "not killed: status " + std::to_string(killed.status);
    // Whole: each file as installed or as before; beside them at most a
    // copy being written under undo's own name.
    std::string cut;
    for (const auto& [path, value] : snapshot(dir / "c")) {
      if (fs::path(path).filename().string().rfind(".dosinst-undo-", 0) == 0) continue;
      const auto b = before.find(path), i = installed.find(path);
      if ((b == before.end() || b->second != value) && (i == installed.end() || i->second != value))
        cut += path + " ";
    }
    if (!cut.empty()) return "not whole after the kill: " + cut;
    const Outcome again = run(dir, {"--undo", (dir / "run.log").string()}, false);
    if (again.status != 0) return "second undo: status " + std::to_string(again.status) + ": " + again.out;
    const std::string changed = differences(snapshot(dir / "c"), before);
    return changed.empty() ? "" : "after the second undo: " + changed;
  });
  for (const auto& f : findings) ADD_FAILURE() << f;
  std::printf("kill sweep of undo: %zu kill points, %zu findings\n", all.size(), findings.size());
}

}  // namespace
