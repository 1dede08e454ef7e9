// The host processes that programs are started as: one child started and
// waited for, programs found along PATH, and the private directories that
// starts keep their files in. The POSIX implementation is
// host_process_posix.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dosinst {

// A host process, as the host numbers it.
using ProcessId = int;

struct SpawnRequest {
  std::string file;               // the program; a relative path is taken from dosinst's directory
  std::vector<std::string> args;  // element 0 included
  char* const* envp = nullptr;    // `NAME=VALUE` strings with a null end
  int dir_fd = -1;                // the directory to start in, when >= 0 (nothing can swap it then)
  std::string dir;                // else this directory; empty: dosinst's own
  std::string input;              // a file for standard input; empty: inherited
  std::string output;             // a file (created, 0600) for standard output and error; empty: inherited
  // The child (an emulator, say) is kept on a leash: it runs in a process
  // group of its own and is killed when dosinst dies, however it dies; a
  // SIGINT, SIGTERM or SIGHUP that dosinst receives while it runs (one that
  // dosinst does not ignore) kills the whole group.
  bool own_group = false;
  // Words the program is started behind (a sandbox that then runs it, as
  // "bwrap ... --"): the program file and args[1...] follow them.
  std::vector<std::string> wrapper;
};

// Starts `request` and waits for its end: its exit status, 128 + the signal
// when a signal ended it, or -1, with errno saying why, when it could not be
// started. While a child
// in dosinst's own group runs, the keyboard's interrupt and quit signals
// are its own. When a signal ended a child of `own_group`, -1, and
// `*ended_by` (when given) is that signal, else 0: the caller cleans up and
// then calls `end_by_signal`.
int spawn_and_wait(const SpawnRequest& request, int* ended_by = nullptr);

// The same in two steps, for a caller that does something while the child
// runs (shows its screen, say): spawn_started starts it (-1, errno set,
// when it could not fork; a failed exec is reported by spawn_waited), and
// spawn_waited, which must follow once, waits for its end as
// spawn_and_wait does. The signals are held from the one to the other.
struct HeldSignals;
struct Spawned {
  ProcessId pid = -1;
  int exec_error = 0;
  std::shared_ptr<HeldSignals> held;
};
int spawn_started(const SpawnRequest& request, Spawned& spawned);
int spawn_waited(Spawned& spawned, int* ended_by = nullptr);

// Ends dosinst as `signal` would have ended it, through whatever dosinst
// does on that signal (the terminal's mode is restored, say).
[[noreturn]] void end_by_signal(int signal);

// Kills the process group `group` (a child started with `own_group`) at once.
void kill_process_group(ProcessId group);

// Closes the descriptor `fd` when it is one (>= 0).
void close_host_fd(int fd);

// Whether `path`, links followed, is a regular file that may be executed.
bool executable_file(const std::string& path);
// `name` itself when it holds a slash, else the first executable file of
// that name along PATH (`/bin:/usr/bin` without one); false when there is
// none.
bool find_executable(const std::string& name, std::string& path);

// The size of the file `path`, links followed, when it is a regular file.
bool regular_file_size(const std::string& path, std::uint64_t& bytes);

// Makes a new directory, mode 0700, named `prefix` and six random
// characters, in TMPDIR (when absolute) or /tmp. False, with errno set,
// when it cannot.
bool make_private_dir(const char* prefix, std::string& dir);
// Copies the regular file `from` (links followed) to the new file `to`,
// mode 0600; false, with `to` removed, when the copy did not complete.
bool copy_to_new_file(const std::string& from, const std::string& to);
// Removes `dir` and everything below it, never following a symbolic link.
void remove_tree(const std::string& dir);

}  // namespace dosinst
