#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <type_traits>

#include "platform/host/host_files.h"
#include "platform/programs/host_process.h"

namespace dosinst {

struct HeldSignals {
  struct sigaction old[4]{};
};

namespace {

// While a child runs, dosinst does not handle these signals as it usually
// does: a child in its group gets SIGINT and SIGQUIT from the keyboard and
// dosinst ignores them until the child ends; for a child in a group of its
// own, SIGINT, SIGTERM and SIGHUP end that group. SIGQUIT is ignored then.
// The child starts with them as dosinst found them (ignored stays ignored,
// anything else is the default).
constexpr int HELD_SIGNALS[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
constexpr int HELD_COUNT = sizeof HELD_SIGNALS / sizeof HELD_SIGNALS[0];
static_assert(std::is_same_v<pid_t, ProcessId>);
static_assert(HELD_COUNT == sizeof HeldSignals::old / sizeof HeldSignals::old[0]);

// The group a signal handler ends, and the first signal it caught: the
// state of a handler, which can have no other.
volatile sig_atomic_t group_to_end = 0;
volatile sig_atomic_t caught_signal = 0;

void end_child_group(int signal) {
  if (caught_signal == 0) caught_signal = signal;
  const pid_t group = static_cast<pid_t>(group_to_end);
  if (group > 0) ::kill(-group, SIGKILL);
}

HeldSignals hold_signals(bool own_group) {
  HeldSignals held;
  caught_signal = 0;
  group_to_end = 0;
  for (int i = 0; i < HELD_COUNT; ++i) {
    const int signal = HELD_SIGNALS[i];
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    const bool ends_group = own_group && signal != SIGQUIT;
    const bool keyboard = signal == SIGINT || signal == SIGQUIT;
    if (ends_group) action.sa_handler = end_child_group;
    else if (keyboard || own_group) action.sa_handler = SIG_IGN;
    else {
      ::sigaction(signal, nullptr, &held.old[i]);
      continue;
    }
    ::sigaction(signal, &action, &held.old[i]);
    // A signal that dosinst ignores stays ignored.
    if (held.old[i].sa_handler == SIG_IGN) ::sigaction(signal, &held.old[i], nullptr);
  }
  return held;
}

void restore_signals(const HeldSignals& held) {
  for (int i = 0; i < HELD_COUNT; ++i) ::sigaction(HELD_SIGNALS[i], &held.old[i], nullptr);
}

bool keyboard_signal(int signal) { return signal == SIGINT || signal == SIGQUIT; }

// In the child between fork and exec: async-signal-safe. A wrapper in
// dosinst's group ignores the keyboard's signals, so that an interrupt is
// the program's to handle, not the end of the sandbox around it; the
// program gets them back (wrapped_program).
void reset_signals_in_child(const HeldSignals& held, bool keyboard_ignored) {
  for (int i = 0; i < HELD_COUNT; ++i) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    const bool ignored =
        held.old[i].sa_handler == SIG_IGN || (keyboard_ignored && keyboard_signal(HELD_SIGNALS[i]));
    action.sa_handler = ignored ? SIG_IGN : SIG_DFL;
    ::sigaction(HELD_SIGNALS[i], &action, nullptr);
  }
}

// The words between a wrapper and its program that give the program the
// keyboard's signals as dosinst found them: env sets them back to their
// default, and a shell's exec starts the program, whatever its path holds
// ("=" would be an assignment to env).
std::vector<std::string> wrapped_program(const HeldSignals& held) {
  std::string defaults;
  for (int i = 0; i < HELD_COUNT; ++i)
    if (keyboard_signal(HELD_SIGNALS[i]) && held.old[i].sa_handler != SIG_IGN)
      defaults += std::string(defaults.empty() ? "" : ",") + (HELD_SIGNALS[i] == SIGINT ? "INT" : "QUIT");
  if (defaults.empty()) return {};
  return {"/usr/bin/env", "--default-signal=" + defaults, "/bin/sh", "-c", "exec \"$0\" \"$@\""};
}

// In the child: the group of its own, and death with dosinst. A parent that
// died before the death signal was set is noticed by the parent changing.
bool leash_in_child(pid_t parent) {
  if (::setpgid(0, 0) != 0) return false;
#ifdef __linux__
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) return false;
#endif
  return ::getppid() == parent;
}

// In the child: standard input and output from the files the request names.
bool redirect(const SpawnRequest& request) {
  if (!request.input.empty()) {
    const int in = ::open(request.input.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0 || ::dup2(in, 0) < 0) return false;
  }
  if (!request.output.empty()) {
    const int out = ::open(request.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0) return false;
  }
  return true;
}

int remove_entry(const char* path, const struct stat*, int, struct FTW*) {
  return ::remove(path) == 0 || errno == ENOENT ? 0 : -1;
}

}  // namespace

int spawn_started(const SpawnRequest& request, Spawned& spawned) {
  spawned = Spawned{};
  // The child changes its directory before exec: a relative program name
  // is made absolute first.
  std::string file = request.file;
  if (file.empty()) {
    errno = ENOENT;
    return -1;
  }
  if (file[0] != '/' && (request.dir_fd >= 0 || !request.dir.empty())) {
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return -1;
    file = std::string(cwd) + "/" + file;
  }
  const bool wrapped = !request.wrapper.empty();
  const bool keyboard_ignored = wrapped && !request.own_group;
  std::vector<char*> argv;
  std::vector<std::string> between;
  const std::string program = file;
  if (wrapped) {
    // A program the sandbox could not execute would look like one that
    // ran and failed: it is refused here, as execve would refuse it.
    if (!executable_file(program)) return -1;
    if (keyboard_ignored) {
      HeldSignals now;
      for (int i = 0; i < HELD_COUNT; ++i) ::sigaction(HELD_SIGNALS[i], nullptr, &now.old[i]);
      between = wrapped_program(now);
    }
    for (const auto& w : request.wrapper) argv.push_back(const_cast<char*>(w.c_str()));
    for (const auto& w : between) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(const_cast<char*>(program.c_str()));
    for (std::size_t i = 1; i < request.args.size(); ++i)
      argv.push_back(const_cast<char*>(request.args[i].c_str()));
    file = request.wrapper[0];
  } else {
    for (const auto& a : request.args) argv.push_back(const_cast<char*>(a.c_str()));
  }
  argv.push_back(nullptr);

  // The child reports a failed exec through this pipe; a successful one
  // closes it.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return -1;

  const pid_t parent = ::getpid();
  spawned.held = std::make_shared<HeldSignals>(hold_signals(request.own_group));
  const HeldSignals& held = *spawned.held;

  const pid_t pid = ::fork();
  if (pid < 0) {
    const int fork_error = errno;
    ::close(report[0]);
    ::close(report[1]);
    restore_signals(held);
    spawned.held.reset();
    errno = fork_error;
    return -1;
  }
  if (pid == 0) {
    // Only async-signal-safe calls from here on.
    reset_signals_in_child(held, keyboard_ignored);
    ::close(report[0]);
    if (request.own_group && !leash_in_child(parent)) ::_exit(127);
    int moved = 0;
    if (request.dir_fd >= 0) moved = ::fchdir(request.dir_fd);
    else if (!request.dir.empty()) moved = ::chdir(request.dir.c_str());
    if (moved == 0 && redirect(request)) ::execve(file.c_str(), argv.data(), request.envp);
    const int error = errno;
    ssize_t ignored = ::write(report[1], &error, sizeof error);
    (void)ignored;
    ::_exit(127);
  }

  if (request.own_group) {
    // Set on both sides, so that the group exists before the handler can
    // end it; a signal caught in between ends it now.
    ::setpgid(pid, pid);
    group_to_end = pid;
    if (caught_signal != 0) ::kill(-pid, SIGKILL);
  }
  ::close(report[1]);
  int error = 0;
  ssize_t got;
  do {
    got = ::read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);

  spawned.pid = pid;
  if (got > 0) spawned.exec_error = error;
  return 0;
}

int spawn_waited(Spawned& spawned, int* ended_by) {
  if (ended_by != nullptr) *ended_by = 0;
  if (spawned.pid <= 0 || !spawned.held) {
    errno = ECHILD;
    return -1;
  }
  const pid_t pid = spawned.pid;
  const HeldSignals held = *spawned.held;
  spawned.held.reset();
  spawned.pid = -1;
  const int error = spawned.exec_error;
  const bool got = error != 0;
  int status = 0;
  pid_t waited;
  do {
    waited = ::waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  group_to_end = 0;
  const int caught = caught_signal;
  restore_signals(held);
  if (caught != 0) {
    if (ended_by != nullptr) *ended_by = caught;
    return -1;
  }
  if (got || waited != pid) {
    errno = got ? error : ECHILD;
    return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

int spawn_and_wait(const SpawnRequest& request, int* ended_by) {
  if (ended_by != nullptr) *ended_by = 0;
  Spawned spawned;
  if (spawn_started(request, spawned) != 0) return -1;
  return spawn_waited(spawned, ended_by);
}

void end_by_signal(int signal) {
  // What dosinst does on the signal, as restored; when that returns, the
  // default.
  ::raise(signal);
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal);
  ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}

void kill_process_group(ProcessId group) { ::kill(-group, SIGKILL); }

void close_host_fd(int fd) {
  if (fd >= 0) ::close(fd);
}

bool executable_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool find_executable(const std::string& name, std::string& path) {
  if (name.find('/') != std::string::npos) {
    path = name;
    return executable_file(name);
  }
  const char* search = std::getenv("PATH");
  const std::string dirs = search != nullptr ? search : "/bin:/usr/bin";
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = dirs.find(':', start);
    const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
    if (executable_file(candidate)) {
      path = candidate;
      return true;
    }
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

bool regular_file_size(const std::string& path, std::uint64_t& bytes) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  bytes = static_cast<std::uint64_t>(st.st_size);
  return true;
}

bool make_private_dir(const char* prefix, std::string& dir) {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  std::string pattern = base + "/" + prefix + "XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return false;  // mode 0700
  dir = pattern;
  return true;
}

bool copy_to_new_file(const std::string& from, const std::string& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st;
  const int out = ::fstat(in, &st) == 0 && S_ISREG(st.st_mode)
                      ? ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600)
                      : -1;
  bool done = out >= 0;
  char buffer[1 << 16];
  while (done) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      done = n == 0;
      break;
    }
    done = write_all(out, buffer, static_cast<std::size_t>(n));
  }
  ::close(in);
  if (out >= 0 && ::close(out) != 0) done = false;
  if (!done && out >= 0) ::unlink(to.c_str());
  return done;
}

void remove_tree(const std::string& dir) { ::nftw(dir.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS); }

}  // namespace dosinst
