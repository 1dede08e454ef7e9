// Starting programs and the command interpreter on the host.
//
// A DOS program path is resolved like every other DOS path, so a program
// never comes from outside its drive's directory. The child inherits
// standard input and output and the process environment as dosinst was
// started with it, and starts in the host directory of the current drive's
// current directory. While the disk in the drive is an image, its files are
// copied into a private directory for the run, which is the disk drive then.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos_path.h"
#include "platform/host/child_signals.h"
#include "platform/host/drive_image.h"
#include "platform/host/drive_local.h"
#include "platform/host/host_dos.h"
#include "platform/host/host_files.h"
#include "platform/host/image_extract.h"

namespace dosinst {

namespace {

// The host file a DOS program path names, tried as program_candidates says.
bool find_program(HostDos& dos, const char* dos_path, std::string& host) {
  for (const std::string& candidate : program_candidates(dos_path))
    if (dos.resolve(candidate.c_str(), host) && regular_file(host)) return true;
  return false;
}

// A word with a drive or a separator in it names a place, not a command.
bool names_a_path(const char* word) {
  if (has_drive_prefix(word)) return true;
  return std::strpbrk(word, "\\/") != nullptr;
}

bool is_batch(const std::string& host) { return ends_with_nocase(host, ".bat"); }

enum class Argument {
  word,         // any other word: as written
  path,         // an absolute DOS path on a valid drive: its host path
  unreachable,  // such a path that leads out of its drive or cannot be examined
};

// What an argument reaches the program as. An absolute DOS path on a valid
// drive ("X:\...", "X:/..." or "X:" alone, the drive's root) is its host
// path in `host`, a trailing separator kept. One without a host path must
// not reach the program as written either: a host program would take the
// DOS path for a name in its current directory, the disk's folder.
Argument host_argument(HostDos& dos, const char* word, std::string& host) {
  if (!has_drive_prefix(word) || !is_drive_letter(word[0])) return Argument::word;
  if (word[2] != '\0' && word[2] != '\\' && word[2] != '/') return Argument::word;
  const std::string drive = drive_prefix(word[0]);
  if (!dos.drive_valid(drive.c_str())) return Argument::word;
  const std::string dos_path = word[2] == '\0' ? drive + "\\" : std::string(word);
  if (!dos.resolve(dos_path.c_str(), host)) return Argument::unreachable;
  const char last = word[std::strlen(word) - 1];
  if ((last == '\\' || last == '/') && host.back() != '/') host += '/';
  return Argument::path;
}

// A host path as one word for a POSIX shell: as it is when nothing in it is
// split or expanded, else in single quotes.
std::string shell_word(const std::string& text) {
  bool plain = !text.empty();
  for (const unsigned char c : text) {
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      std::strchr("/._-+,:@%", c) != nullptr;
    if (!safe || c == '\0') plain = false;
  }
  if (plain) return text;
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') quoted += "'\\''";
    else quoted += c;
  }
  return quoted + "'";
}

// The command interpreter: COMSPEC, else /bin/sh. A name without a slash is
// looked for along PATH.
bool find_interpreter(std::string& interpreter) {
  const char* comspec = std::getenv("COMSPEC");
  interpreter = comspec != nullptr && comspec[0] != '\0' ? comspec : "/bin/sh";
  if (interpreter.find('/') != std::string::npos) return true;
  const char* path = std::getenv("PATH");
  const std::string dirs = path != nullptr ? path : "/bin:/usr/bin";
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = dirs.find(':', start);
    std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/" + interpreter;
    if (regular_file(candidate) && ::access(candidate.c_str(), X_OK) == 0) {
      interpreter = candidate;
      return true;
    }
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

// Whatever a started program did to the drives, their names are read anew
// once it has ended.
struct ForgetNamesAfter {
  HostDos& dos;
  ~ForgetNamesAfter() { dos.forget_names(); }
};

// Starts `file` with `args` in `dir` (in the directory `dir_fd` when that is
// not -1, so that nothing can swap the directory in between) and waits for
// its end: its exit status (128 + the signal when a signal ended it), or -1
// when it could not be started. While the child runs, the keyboard's interrupt and quit signals
// are its own.
int spawn_and_wait(const std::string& file, const std::vector<std::string>& args, const std::string& dir,
                   int dir_fd, char* const* envp) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return -1;

  const HeldInterrupts held = ignore_interrupts();

  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(report[0]);
    ::close(report[1]);
    restore_interrupts(held);
    return -1;
  }
  if (pid == 0) {
    // Only async-signal-safe calls from here on.
    reset_interrupts_in_child(held);
    ::close(report[0]);
    const int moved = dir_fd >= 0 ? ::fchdir(dir_fd) : ::chdir(dir.c_str());
    if (moved == 0) ::execve(file.c_str(), argv.data(), envp);
    const int error = errno;
    ssize_t ignored = ::write(report[1], &error, sizeof error);
    (void)ignored;
    ::_exit(127);
  }

  ::close(report[1]);
  int error = 0;
  ssize_t got;
  do {
    got = ::read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);

  int status = 0;
  pid_t waited;
  do {
    waited = ::waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  restore_interrupts(held);
  if (got > 0 || waited != pid) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Starts `file` in the current directory of the current drive.
int spawn_in_current_dir(HostDos& dos, const std::string& file, const std::vector<std::string>& args) {
  const int dir_fd = dos.current_dir_fd();
  const int status = spawn_and_wait(file, args, dos.current_host_dir(), dir_fd, dos.process_environment());
  if (dir_fd >= 0) ::close(dir_fd);
  return status;
}

}  // namespace

bool HostDos::lend_image_disk(std::string& dir) {
  dir.clear();
  DriveSlot& slot = drives_[disk_drive_ - 1];
  auto* image = dynamic_cast<ImageDrive*>(slot.drive.get());
  if (image == nullptr) return true;
  const char* tmp = std::getenv("TMPDIR");
  std::string templ = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/dosinst-disk-XXXXXX";
  if (::mkdtemp(templ.data()) == nullptr) {
    std::fprintf(stderr, "dosinst: no private directory for the image's files: %s\n", std::strerror(errno));
    return false;
  }
  dir = templ;
  std::string error;
  std::unique_ptr<LocalDrive> folder;
  if (!extract_volume(image->volume(), dir, error) || (folder = LocalDrive::open(dir, error)) == nullptr) {
    std::fprintf(stderr, "dosinst: the image's files cannot be copied for the program: %s\n", error.c_str());
    remove_extracted(dir);
    dir.clear();
    return false;
  }
  slot.drive = std::move(folder);
  return true;
}

void HostDos::return_image_disk(const std::string& dir) {
  if (dir.empty()) return;
  drives_[disk_drive_ - 1].drive = disks_[disk_in_drive_].drive;
  remove_extracted(dir);
}

int HostDos::start_program(const char* path, const char* const* argv) {
  console_->flush();
  const ForgetNamesAfter forget{*this};
  last_start_in_dosbox_ = true;
  if (int status; start_in_dosbox(argv, false, status)) return status;
  last_start_in_dosbox_ = false;
  std::string dir;
  if (!lend_image_disk(dir)) return -1;
  const int status = start_on_host(path, argv);
  return_image_disk(dir);
  return status;
}

int HostDos::run_interpreter(const char* const* argv) {
  console_->flush();
  const ForgetNamesAfter forget{*this};
  last_start_in_dosbox_ = true;
  if (int status; start_in_dosbox(argv, true, status)) return status;
  last_start_in_dosbox_ = false;
  std::string dir;
  if (!lend_image_disk(dir)) return -1;
  const int status = run_on_host(argv);
  return_image_disk(dir);
  return status;
}

int HostDos::start_on_host(const char* path, const char* const* argv) {
  std::string host;
  if (!find_program(*this, path, host)) return -1;
  std::vector<std::string> args;
  std::string file = host;
  if (is_batch(host)) {
    // The interpreter reads the batch file as its script.
    if (!find_interpreter(file)) return -1;
    args.push_back(file);
  }
  args.push_back(host);
  for (const char* const* a = argv + 1; *a != nullptr; ++a) {
    std::string host_word;
    const Argument argument = host_argument(*this, *a, host_word);
    if (argument == Argument::unreachable) return -1;
    args.push_back(argument == Argument::path ? host_word : std::string(*a));
  }
  return spawn_in_current_dir(*this, file, args);
}

int HostDos::run_on_host(const char* const* argv) {
  std::string interpreter;
  if (!find_interpreter(interpreter)) return -1;

  // The program word becomes the file it names. A word that names no file
  // is the interpreter's own business (a built-in command, say), unless it
  // is a path: that stays a path inside its drive, for the interpreter to
  // find missing, and one that leads out of its drive starts nothing.
  std::string command;
  std::string host;
  if (find_program(*this, argv[0], host)) {
    if (is_batch(host)) command = shell_word(interpreter) + " ";
    command += shell_word(host);
  } else if (names_a_path(argv[0])) {
    if (!resolve(argv[0], host)) return -1;
    command = shell_word(host);
  } else {
    command = argv[0];
  }
  // Paths are quoted; every other word reaches the interpreter as written,
  // so redirections and the like work as on DOS.
  for (const char* const* a = argv + 1; *a != nullptr; ++a) {
    const Argument argument = host_argument(*this, *a, host);
    if (argument == Argument::unreachable) return -1;
    command += ' ';
    command += argument == Argument::path ? shell_word(host) : std::string(*a);
  }
  return spawn_in_current_dir(*this, interpreter, {interpreter, "-c", command});
}

}  // namespace dosinst
