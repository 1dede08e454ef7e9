// Runs one command several times and prints the median wall time of its runs
// and the largest peak resident set size any run reached:
//
//   measure [--runs N] [--budget SECONDS] [--stdin FILE] [--stdout FILE]
//           [--prepare SHELL-COMMAND] -- PROGRAM [ARG]...
//
// The program is started directly (no shell in between), with standard input
// from FILE (default /dev/null) and standard output to FILE (default
// /dev/null; emptied as the run starts, which counts in its time, so a large
// one is better removed by the prepare command); standard error stays. The prepare
// command runs through /bin/sh before each run and is not timed. The time of
// a run is from the start of the process to the end of its wait, so process
// creation counts the same for every command. After at least three runs (or
// N, when fewer) the rest are left out once the runs together took longer
// than the budget (default 60 seconds).
//
// Output, one line: median seconds, peak KiB, runs made. A run that does not
// exit with status 0, and a prepare command that fails, end the measurement
// with a message on standard error and exit status 1.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace dosinst {
namespace {

struct Options {
  int runs = 5;
  double budget_seconds = 60;
  std::string stdin_path = "/dev/null";
  std::string stdout_path = "/dev/null";
  std::string prepare;
  std::vector<char*> argv;  // the command, null-terminated
};

struct RunResult {
  bool ok = false;
  double seconds = 0;
  long peak_kib = 0;
};

int usage() {
  std::fprintf(stderr,
               "usage: measure [--runs N] [--budget SECONDS] [--stdin FILE] [--stdout FILE]\n"
               "               [--prepare SHELL-COMMAND] -- PROGRAM [ARG]...\n");
  return 2;
}

bool parse_options(int argc, char** argv, Options& options) {
  int i = 1;
  for (; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (i + 1 >= argc) return false;
    const char* value = argv[++i];
    if (arg == "--runs") {
      options.runs = std::atoi(value);
      if (options.runs < 1) return false;
    } else if (arg == "--budget") {
      options.budget_seconds = std::atof(value);
    } else if (arg == "--stdin") {
      options.stdin_path = value;
    } else if (arg == "--stdout") {
      options.stdout_path = value;
    } else if (arg == "--prepare") {
      options.prepare = value;
    } else {
      return false;
    }
  }
  if (i >= argc) return false;
  for (; i < argc; ++i) options.argv.push_back(argv[i]);
  options.argv.push_back(nullptr);
  return true;
}

// Starts argv with the given standard input and output, waits for it, and
// returns the status from wait4 with its resource usage; -1 when it could not
// be started.
int spawn_and_wait(char* const* argv, const std::string& in, const std::string& out, rusage& usage) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    std::fprintf(stderr, "measure: cannot start %s: %s\n", argv[0], std::strerror(error));
    return -1;
  }
  int status = 0;
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

bool prepare(const std::string& command) {
  if (command.empty()) return true;
  char sh[] = "/bin/sh";
  char dash_c[] = "-c";
  std::string text = command;
  char* argv[] = {sh, dash_c, text.data(), nullptr};
  rusage usage{};
  int status = spawn_and_wait(argv, "/dev/null", "/dev/null", usage);
  if (status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  std::fprintf(stderr, "measure: the prepare command failed: %s\n", command.c_str());
  return false;
}

RunResult run_once(const Options& options) {
  RunResult result;
  rusage usage{};
  auto start = std::chrono::steady_clock::now();
  int status = spawn_and_wait(options.argv.data(), options.stdin_path, options.stdout_path, usage);
  auto end = std::chrono::steady_clock::now();
  if (status < 0) return result;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    if (WIFEXITED(status)) {
      std::fprintf(stderr, "measure: %s exited with status %d\n", options.argv[0], WEXITSTATUS(status));
    } else {
      std::fprintf(stderr, "measure: %s ended by signal %d\n", options.argv[0], WTERMSIG(status));
    }
    return result;
  }
  result.ok = true;
  result.seconds = std::chrono::duration<double>(end - start).count();
  result.peak_kib = usage.ru_maxrss;  // KiB on Linux
  return result;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int measure(const Options& options) {
  std::vector<double> times;
  long peak_kib = 0;
  double total = 0;
  int least_runs = std::min(options.runs, 3);
  for (int run = 0; run < options.runs; ++run) {
    if (run >= least_runs && total > options.budget_seconds) break;
    if (!prepare(options.prepare)) return 1;
    RunResult result = run_once(options);
    if (!result.ok) return 1;
    times.push_back(result.seconds);
    peak_kib = std::max(peak_kib, result.peak_kib);
    total += result.seconds;
  }
  std::printf("%.9f %ld %zu\n", median(times), peak_kib, times.size());
  return 0;
}

}  // namespace
}  // namespace dosinst

int main(int argc, char** argv) {
  dosinst::Options options;
  if (!dosinst::parse_options(argc, argv, options)) return dosinst::usage();
  return dosinst::measure(options);
}
