// DOSBox runs with its home, its configuration and runtime directories and
// its temporary directory all pointing into a directory of its own, so that
// it neither reads the user's DOSBox configuration nor leaves anything
// behind (SDL and the sound libraries keep files in those places too). Its
// own messages go to a log in that directory: the DOS program's output
// appears on DOSBox's screen, not on standard output.
#include "platform/dosbox/dosbox_run.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/host/child_signals.h"

extern char** environ;

namespace dosinst {

namespace {

int remove_entry(const char* path, const struct stat*, int, struct FTW*) {
  return ::remove(path) == 0 || errno == ENOENT ? 0 : -1;
}

// Removes `dir` and everything below it, never following a symbolic link.
void remove_tree(const std::string& dir) { ::nftw(dir.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS); }

struct PrivateDir {
  std::string path;
  ~PrivateDir() {
    if (!path.empty()) remove_tree(path);
  }
};

bool make_private_dir(PrivateDir& dir) {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  std::string pattern = base + "/dosinst-dosbox-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) return false;  // mode 0700
  dir.path = buffer.data();
  return true;
}

bool set_or_empty(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

// The process environment with DOSBox's places of its own moved into `dir`
// and SDL told how to show the machine.
std::vector<std::string> dosbox_environment(const std::string& dir) {
  static const char* const moved[] = {
      "HOME",           "TMPDIR",          "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
      "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "SDL_AUDIODRIVER", "XAUTHORITY",    "SDL_VIDEODRIVER"};
  const bool display = set_or_empty("DISPLAY") || set_or_empty("WAYLAND_DISPLAY");
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    bool keep = true;
    for (const char* name : moved) {
      const std::size_t n = std::strlen(name);
      if (std::strncmp(*e, name, n) == 0 && (*e)[n] == '=') keep = false;
    }
    if (keep) env.push_back(*e);
  }
  for (const char* name : {"HOME", "TMPDIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                           "XDG_STATE_HOME", "XDG_RUNTIME_DIR"})
    env.push_back(std::string(name) + "=" + dir);
  // Sound is off; no sound server is asked.
  env.push_back("SDL_AUDIODRIVER=dummy");
  if (display) {
    // The window needs the X authority that the user's home held.
    if (const char* xauthority = std::getenv("XAUTHORITY"); xauthority != nullptr && xauthority[0] != '\0')
      env.push_back(std::string("XAUTHORITY=") + xauthority);
    else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
      env.push_back(std::string("XAUTHORITY=") + home + "/.Xauthority");
    if (const char* driver = std::getenv("SDL_VIDEODRIVER"); driver != nullptr && driver[0] != '\0')
      env.push_back(std::string("SDL_VIDEODRIVER=") + driver);
  } else {
    env.push_back("SDL_VIDEODRIVER=dummy");
  }
  return env;
}

// The last line that DOSBox wrote to its log: why it stopped, when it did.
std::string last_log_line(const std::string& log) {
  std::ifstream in(log);
  std::string line;
  std::string last;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (!line.empty()) last = line;
  }
  return last;
}

// Starts DOSBox and waits for it: its wait status, or -1 when it could not
// be started. While it runs, the keyboard's interrupt and quit signals are
// its own.
int spawn(const std::string& dosbox, const std::string& conf, const std::string& dir, const std::string& log,
          const std::vector<std::string>& env) {
  // DOSBox starts in its own directory: a relative name is made absolute.
  std::string program = dosbox;
  if (program[0] != '/') {
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return -1;
    program = std::string(cwd) + "/" + program;
  }
  std::vector<std::string> args = {program, "-conf", conf};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_copy = env;
  std::vector<char*> envp;
  for (auto& e : env_copy) envp.push_back(e.data());
  envp.push_back(nullptr);

  const HeldInterrupts held = ignore_interrupts();

  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only async-signal-safe calls from here on. DOSBox's input is empty
    // and its output goes to the log, which only DOSBox writes.
    reset_interrupts_in_child(held);
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (in >= 0 && out >= 0 && ::dup2(in, 0) >= 0 && ::dup2(out, 1) >= 0 && ::dup2(out, 2) >= 0 &&
        ::chdir(dir.c_str()) == 0)
      ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  int status = -1;
  if (pid > 0) {
    pid_t waited;
    do {
      waited = ::waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited != pid) status = -1;
  }
  restore_interrupts(held);
  return status;
}

}  // namespace

int run_dosbox(const std::string& dosbox, const DosboxStart& start, std::string& error,
               std::vector<std::string>& notes) {
  PrivateDir dir;
  if (!make_private_dir(dir)) {
    error = std::string("no private directory for DOSBox: ") + std::strerror(errno);
    return -1;
  }
  std::string text;
  if (!dosbox_config(start, dir.path, text, error, notes)) return -1;
  const std::string conf = dir.path + "/dosbox.conf";
  {
    // A configuration cut short would start another machine than this one.
    std::ofstream out(conf, std::ios::binary);
    out << text;
    out.close();
    if (out.fail()) {
      error = "cannot write the DOSBox configuration";
      return -1;
    }
  }
  const std::string log = dir.path + "/dosbox.log";
  const int status = spawn(dosbox, conf, dir.path, log, dosbox_environment(dir.path));
  struct stat st;
  const bool marked = ::stat((dir.path + "/" + DOSBOX_STARTED_FILE).c_str(), &st) == 0;
  const bool ran = dosbox_marker_drive(start) != 0 ? marked : status == 0;
  if (status == -1 || (WIFEXITED(status) && WEXITSTATUS(status) == 127 && !marked)) {
    error = "DOSBox (" + dosbox + ") cannot be started";
    return -1;
  }
  if (!ran) {
    const std::string why = last_log_line(log);
    error = "DOSBox (" + dosbox + ") stopped before the program" + (why.empty() ? "" : ": " + why);
    return -1;
  }
  return 0;
}

}  // namespace dosinst
