// The host processes that programs are started as: one child started and
// waited for, programs found along PATH, and the private directories that
// starts keep their files in. The POSIX implementation is
// host_process_posix.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dosinst {

struct SpawnRequest {
  std::string file;               // the program; a relative path is taken from dosinst's directory
  std::vector<std::string> args;  // element 0 included
  char* const* envp = nullptr;    // `NAME=VALUE` strings with a null end
  int dir_fd = -1;                // the directory to start in, when >= 0 (nothing can swap it then)
  std::string dir;                // else this directory; empty: dosinst's own
  std::string input;              // a file for standard input; empty: inherited
  std::string output;             // a file (created, 0600) for standard output and error; empty: inherited
};

// Starts `request` and waits for its end: its exit status, 128 + the signal
// when a signal ended it, or -1 when it could not be started. While the
// child runs, the keyboard's interrupt and quit signals are its own.
int spawn_and_wait(const SpawnRequest& request);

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
// Removes `dir` and everything below it, never following a symbolic link.
void remove_tree(const std::string& dir);

}  // namespace dosinst
