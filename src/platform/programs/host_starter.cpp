#include "platform/programs/host_starter.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos_path.h"
#include "platform/host/host_files.h"
#include "platform/programs/host_process.h"

namespace dosinst {

namespace {

// The host file a DOS program path names, tried as program_candidates says.
bool find_program(StartMachine& machine, const char* dos_path, std::string& host) {
  for (const std::string& candidate : program_candidates(dos_path))
    if (machine.host_path_of(candidate.c_str(), host) && regular_file(host)) return true;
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
Argument host_argument(StartMachine& machine, const char* word, std::string& host) {
  if (!has_drive_prefix(word) || !is_drive_letter(word[0])) return Argument::word;
  if (word[2] != '\0' && word[2] != '\\' && word[2] != '/') return Argument::word;
  const std::string drive = drive_prefix(word[0]);
  if (!machine.dos().drive_valid(drive.c_str())) return Argument::word;
  const std::string dos_path = word[2] == '\0' ? drive + "\\" : std::string(word);
  if (!machine.host_path_of(dos_path.c_str(), host)) return Argument::unreachable;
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

// The command interpreter: COMSPEC, else /bin/sh; a name without a slash is
// looked for along PATH. Says why on standard error when there is none.
bool find_interpreter(const char* word, std::string& interpreter) {
  const char* comspec = std::getenv("COMSPEC");
  const std::string name = comspec != nullptr && comspec[0] != '\0' ? comspec : "/bin/sh";
  if (find_executable(name, interpreter)) return true;
  say_cannot_start(word, "the command interpreter '" + name + "' is not found");
  return false;
}

// The argument `word` as the program gets it, in `kind` and `host`; says why on standard
// error when it leads out of its drive.
bool reachable_argument(StartMachine& machine, const char* program, const char* word, Argument& kind,
                        std::string& host) {
  kind = host_argument(machine, word, host);
  if (kind != Argument::unreachable) return true;
  say_cannot_start(program, std::string("its argument ") + word + " leads out of its drive");
  return false;
}

// Starts `file` with `args` in the current directory of the current drive;
// says why on standard error when it cannot be started.
int spawn_in_current_dir(StartMachine& machine, const char* word, const std::string& file,
                         std::vector<std::string> args) {
  SpawnRequest request;
  request.file = file;
  request.args = std::move(args);
  request.envp = machine.host_program_environment();
  request.dir = machine.current_host_dir();
  request.dir_fd = machine.current_dir_fd();
  const ProgramView* view = nullptr;
  if (!machine.program_view(view)) {
    close_host_fd(request.dir_fd);
    return -1;
  }
  if (view != nullptr) request.wrapper = program_view_command(*view);
  const int status = spawn_and_wait(request);
  const int error = errno;
  close_host_fd(request.dir_fd);
  if (status == -1) say_cannot_start(word, std::strerror(error));
  return status;
}

int start_file(StartMachine& machine, const char* const* argv) {
  std::string host;
  if (!find_program(machine, argv[0], host)) {
    say_cannot_start(argv[0], NO_PROGRAM_FILE);
    return -1;
  }
  std::vector<std::string> args;
  std::string file = host;
  if (is_batch(host)) {
    // The interpreter reads the batch file as its script.
    if (!find_interpreter(argv[0], file)) return -1;
    args.push_back(file);
  }
  args.push_back(host);
  for (const char* const* a = argv + 1; *a != nullptr; ++a) {
    std::string host_word;
    Argument argument;
    if (!reachable_argument(machine, argv[0], *a, argument, host_word)) return -1;
    args.push_back(argument == Argument::path ? host_word : std::string(*a));
  }
  return spawn_in_current_dir(machine, argv[0], file, std::move(args));
}

int run_command_line(StartMachine& machine, const char* const* argv) {
  std::string interpreter;
  if (!find_interpreter(argv[0], interpreter)) return -1;

  // The program word becomes the file it names. A word that names no file
  // is the interpreter's own business (a built-in command, say), unless it
  // is a path: that stays a path inside its drive, for the interpreter to
  // find missing, and one that leads out of its drive starts nothing.
  std::string command;
  std::string host;
  if (find_program(machine, argv[0], host)) {
    if (is_batch(host)) command = shell_word(interpreter) + " ";
    command += shell_word(host);
  } else if (names_a_path(argv[0])) {
    if (!machine.host_path_of(argv[0], host)) {
      say_cannot_start(argv[0], "its path leads out of its drive");
      return -1;
    }
    command = shell_word(host);
  } else {
    command = argv[0];
  }
  // Paths are quoted; every other word reaches the interpreter as written,
  // so redirections and the like work as on DOS.
  for (const char* const* a = argv + 1; *a != nullptr; ++a) {
    Argument argument;
    if (!reachable_argument(machine, argv[0], *a, argument, host)) return -1;
    command += ' ';
    command += argument == Argument::path ? shell_word(host) : std::string(*a);
  }
  return spawn_in_current_dir(machine, argv[0], interpreter, {interpreter, "-c", command});
}

}  // namespace

int HostStarter::start(StartMachine& machine, const ProgramCall& call) {
  // A program on the host works in the current drive's folder: an image
  // written in place has none.
  const char current = static_cast<char>('A' + machine.dos().current_drive() - 1);
  for (const StartDrive& drive : machine.start_drives())
    if (drive.letter == current && drive.written_image) {
      std::fprintf(stderr,
                   "dosinst: %s cannot be started on the host: drive %c: is a disk image, whose files a host "
                   "program cannot reach; --programs dosbox starts it in DOSBox\n",
                   call.argv[0], current);
      std::fflush(stderr);
      return -1;
    }
  std::string lent;
  if (!machine.lend_disk(lent)) return -1;
  const int status =
      call.command_line ? run_command_line(machine, call.argv) : start_file(machine, call.argv);
  machine.return_disk(lent);
  return status;
}

}  // namespace dosinst
