// A preloaded library that makes one chosen host call of dosinst fail.
//
// Every call of the functions below is counted by its kind. The environment
// says what to do:
//   DOSINST_FAULT=KIND:N        the N-th call of KIND (from 1) fails with a
//                               fitting errno instead of being made
//   DOSINST_FAULT_KILL=1        the process kills itself with SIGKILL at that
//                               call instead, before it is made, as a crash
//                               or a power cut would stop it there
//   DOSINST_FAULT_COUNT=FILE    at exit, FILE gets one line "KIND COUNT" for
//                               each kind, and "injected KIND N" when the
//                               fault was injected
// Reads of descriptors 0, 1 and 2 are their own kind, `input`, and writes
// and closes of them and flushes of stdout and stderr are `output`, so that
// a fault of `read`, `write` or `close` hits a file. The count file also
// gets a line "wrote PATH" for every file opened for writing, so the sweep
// knows what the run may leave, and an injected close says whether its
// descriptor was open for writing. The counters live in memory shared with forked
// children, so that a child's chdir and execve count as the parent's calls.
// The variables, LD_PRELOAD among them, are taken out of the environment at
// start, so the programs dosinst starts run without the library.
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdio_ext.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The exported functions at the end stand in front of libc calls: each asks `hit` whether this
// call is the chosen one, then either reports an error or passes its arguments on through REAL.
// `start` reads the request from the environment and arms the counting last; `finish` disarms it
// and writes the count file. The counters and the injected mark lie in a shared mapping, while the
// written paths and the descriptor flags belong to each process. A new wrapper needs a function
// type, a pointer, a line in `resolve_all` and a kind.
enum Kind {
  OPEN,
  READ,
  WRITE,
  CLOSE,
  MKDIR,
  UNLINK,
  CHDIR,
  SPAWN,
  OPENDIR,
  READDIR,
  STAT,
  TRUNCATE,
  TRANSFER,
  INPUT,
  OUTPUT,
  RENAME,
  CHMOD,
  CHOWN,
  UTIMES,
  KINDS
};

// The order must be that of the enum, since a kind is an index here. `start` compares the
// requested name with these and `finish` prints them; a kind without a name would leave a null
// pointer for strlen.
const char* const KIND_NAMES[KINDS] = {
    "open",    "read",     "write", "close",  "mkdir",  "unlink", "chdir", "spawn",  "opendir", "readdir",
    "stat",    "truncate", "transfer", "input", "output", "rename", "chmod", "chown", "utimes",
};

// The mapping made in `start` is zero-filled, so the counts and `injected` begin at 0 with no
// further setup. Forked children keep the same pages; an execve drops them.
struct Shared {
  long counts[KINDS];
  int injected;  // 1 once the fault was injected, 2 when it was the close of a file opened for writing
};

// Null until `start` has mapped the memory, and for good if the mapping fails; `hit` then counts
// nothing and injects nothing.
Shared* shared = nullptr;
// Set last in `start` and cleared first in `finish`, so calls made while the library sets up or
// reports are not counted.
int armed = 0;
// -1 equals no kind: without a request, or with an unknown kind name, calls are counted and none
// fails.
int fault_kind = -1;
// 0 is never reached, as the first call of a kind has number 1.
long fault_number = 0;
bool fault_kills = false;  // "KIND:N:kill": the process is killed there instead
// Acts in `hit` before `injected` is stored, whereas `fault_kills` acts after it. Only the latter
// leaves the mark for the count file of a parent that survives a killed child.
bool kill_at_fault = false;
char count_file[4096];
// The process that ran `start`. A forked child inherits this value but has another pid, so
// `finish` leaves the count file to the parent.
pid_t owner = 0;
// Private to each process after a fork, unlike the counters; only the owner's copy reaches the
// count file.
char written[1 << 16];  // "wrote PATH" lines
size_t written_used = 0;
// Descriptors from 1024 up get no flag: their paths are still noted, but a failing close of one
// leaves `injected` at 1.
constexpr int TRACKED_FDS = 1024;
bool writing_fd[TRACKED_FDS];  // descriptors opened for writing

// Counts a call; true when this one is to fail.
bool hit(Kind kind) {
  if (!armed || shared == nullptr) return false;
  // The atomic add returns the new value, so threads and children that race still get a number
  // each, and just one call equals `fault_number`. With write:3 the calls numbered 1, 2 and 4 go
  // through and number 3 fails.
  const long n = __atomic_add_fetch(&shared->counts[kind], 1, __ATOMIC_SEQ_CST);
  if (kind != fault_kind || n != fault_number) return false;
  if (kill_at_fault) raise(SIGKILL);
  __atomic_store_n(&shared->injected, 1, __ATOMIC_SEQ_CST);
  // SIGKILL cannot be caught and runs no destructor, so when the owner itself is killed no count
  // file is written.
  if (fault_kills) kill(getpid(), SIGKILL);
  return true;
}

bool is_console(int fd) { return fd >= 0 && fd <= 2; }

// RTLD_NEXT finds the definition that follows this library in the search order; a plain lookup
// could return the wrapper itself, which would then call itself without end. A name that is not
// found leaves the cache null and is looked up again at the next use.
template <typename F>
F next(F& cache, const char* name) {
  if (cache == nullptr) cache = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
  return cache;
}

// REAL(open) becomes next(real_open, "open"), so a pointer must be called real_ plus the exact
// symbol name.
#define REAL(name) next(real_##name, #name)

using OpenFn = int (*)(const char*, int, ...);
using OpenatFn = int (*)(int, const char*, int, ...);
using ReadFn = ssize_t (*)(int, void*, size_t);
using PreadFn = ssize_t (*)(int, void*, size_t, off_t);
using WriteFn = ssize_t (*)(int, const void*, size_t);
using PwriteFn = ssize_t (*)(int, const void*, size_t, off_t);
using CloseFn = int (*)(int);
using MkdirFn = int (*)(const char*, mode_t);
using MkdiratFn = int (*)(int, const char*, mode_t);
using UnlinkFn = int (*)(const char*);
using UnlinkatFn = int (*)(int, const char*, int);
using ChdirFn = int (*)(const char*);
using FchdirFn = int (*)(int);
using ForkFn = pid_t (*)();
using ExecveFn = int (*)(const char*, char* const[], char* const[]);
using SpawnFn = int (*)(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                        char* const[], char* const[]);
using OpendirFn = DIR* (*)(const char*);
using FdopendirFn = DIR* (*)(int);
using ReaddirFn = struct dirent* (*)(DIR*);
using Readdir64Fn = struct dirent64* (*)(DIR*);
using StatFn = int (*)(const char*, struct stat*);
using Stat64Fn = int (*)(const char*, struct stat64*);
using FstatFn = int (*)(int, struct stat*);
using Fstat64Fn = int (*)(int, struct stat64*);
using FstatatFn = int (*)(int, const char*, struct stat*, int);
using Fstatat64Fn = int (*)(int, const char*, struct stat64*, int);
using FtruncateFn = int (*)(int, off_t);
using CopyFileRangeFn = ssize_t (*)(int, off_t*, int, off_t*, size_t, unsigned);
using SendfileFn = ssize_t (*)(int, int, off_t*, size_t);
using FflushFn = int (*)(FILE*);
using RenameFn = int (*)(const char*, const char*);
using RenameatFn = int (*)(int, const char*, int, const char*);
using Renameat2Fn = int (*)(int, const char*, int, const char*, unsigned);
using ChmodFn = int (*)(const char*, mode_t);
using FchmodFn = int (*)(int, mode_t);
using FchmodatFn = int (*)(int, const char*, mode_t, int);
using ChownFn = int (*)(const char*, uid_t, gid_t);
using FchownFn = int (*)(int, uid_t, gid_t);
using FchownatFn = int (*)(int, const char*, uid_t, gid_t, int);
using FutimensFn = int (*)(int, const struct timespec[2]);
using UtimensatFn = int (*)(int, const char*, const struct timespec[2], int);

// The names ending in 64 are separate symbols, to which callers built for large files may bind.
// They have their own pointers and wrappers but count under the same kind as the plain names.
OpenFn real_open, real_open64;
OpenatFn real_openat, real_openat64;
ReadFn real_read;
PreadFn real_pread, real_pread64;
WriteFn real_write;
PwriteFn real_pwrite, real_pwrite64;
CloseFn real_close;
MkdirFn real_mkdir;
MkdiratFn real_mkdirat;
UnlinkFn real_unlink;
UnlinkatFn real_unlinkat;
ChdirFn real_chdir;
FchdirFn real_fchdir;
ForkFn real_fork;
ExecveFn real_execve;
SpawnFn real_posix_spawn, real_posix_spawnp;
OpendirFn real_opendir;
FdopendirFn real_fdopendir;
ReaddirFn real_readdir;
Readdir64Fn real_readdir64;
StatFn real_stat, real_lstat;
Stat64Fn real_stat64, real_lstat64;
FstatFn real_fstat;
Fstat64Fn real_fstat64;
FstatatFn real_fstatat;
Fstatat64Fn real_fstatat64;
FtruncateFn real_ftruncate, real_ftruncate64;
CopyFileRangeFn real_copy_file_range;
SendfileFn real_sendfile, real_sendfile64;
FflushFn real_fflush;
RenameFn real_rename;
RenameatFn real_renameat;
Renameat2Fn real_renameat2;
ChmodFn real_chmod;
FchmodFn real_fchmod;
FchmodatFn real_fchmodat;
ChownFn real_chown, real_lchown;
FchownFn real_fchown;
FchownatFn real_fchownat;
FutimensFn real_futimens;
UtimensatFn real_utimensat;

// For calls that report failure as -1 with errno. Those returning a pointer or an error number
// build their result themselves.
int fail(int error) {
  errno = error;
  return -1;
}

// The mode argument of an open that creates.
mode_t mode_of(int flags, va_list args) {
  // O_TMPFILE contains the O_DIRECTORY bit, so all its bits must match. A test for nonzero would
  // take the opening of a directory for a creating open and read an argument the caller never
  // passed.
  const bool creates = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
  return creates ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

// Notes `path`, taken from `dir`, as written by the run.
void note_written(int dir, const char* path) {
  if (!armed || path == nullptr) return;
  char base[4096] = "";
  if (path[0] != '/') {
    // A relative path is made absolute at once, because the run may change directory or close
    // `dir` before the count file is written. In /tmp the path "x" gives "wrote /tmp/x"; for
    // another `dir` the link under /proc names the directory.
    if (dir == AT_FDCWD) {
      if (getcwd(base, sizeof base) == nullptr) return;
    } else {
      char link[64];
      snprintf(link, sizeof link, "/proc/self/fd/%d", dir);
      const ssize_t n = readlink(link, base, sizeof base - 1);
      if (n < 0) return;
      // readlink adds no terminator, hence the one byte held back in its size argument.
      base[n] = '\0';
    }
  }
  const int n = snprintf(written + written_used, sizeof written - written_used, "wrote %s%s%s\n", base,
                         base[0] != '\0' ? "/" : "", path);
  // snprintf returns the length it needed. A line that does not fit leaves `written_used` as it
  // was, so the cut text is overwritten by the next line and never reported.
  if (n > 0 && static_cast<size_t>(n) < sizeof written - written_used) written_used += static_cast<size_t>(n);
}

// A read-only open with O_CREAT counts as well, since it may leave a new file behind.
bool writes(int flags) { return (flags & O_ACCMODE) != O_RDONLY || (flags & O_CREAT) != 0; }

// Returns `fd` unchanged so that a wrapper can end with this call. The flag is also set to false
// for a read-only open, which clears what an earlier use of the number left; a failed open notes
// nothing.
int note_open(int fd, int dir, const char* path, int flags) {
  if (fd >= 0 && fd < TRACKED_FDS) writing_fd[fd] = writes(flags);
  if (fd >= 0 && writes(flags)) note_written(dir, path);
  return fd;
}

// A creating open fails as on a full disk, another one as if access were denied.
int open_error(int flags) { return (flags & O_CREAT) != 0 ? ENOSPC : EACCES; }

// Runs while `armed` is still 0, so the lookups come before the first counted call; from then on
// REAL only reads the pointers found here.
void resolve_all() {
  REAL(open);
  REAL(open64);
  REAL(openat);
  REAL(openat64);
  REAL(read);
  REAL(pread);
  REAL(pread64);
  REAL(write);
  REAL(pwrite);
  REAL(pwrite64);
  REAL(close);
  REAL(mkdir);
  REAL(mkdirat);
  REAL(unlink);
  REAL(unlinkat);
  REAL(chdir);
  REAL(fchdir);
  REAL(fork);
  REAL(execve);
  REAL(posix_spawn);
  REAL(posix_spawnp);
  REAL(opendir);
  REAL(fdopendir);
  REAL(readdir);
  REAL(readdir64);
  REAL(stat);
  REAL(lstat);
  REAL(stat64);
  REAL(lstat64);
  REAL(fstat);
  REAL(fstat64);
  REAL(fstatat);
  REAL(fstatat64);
  REAL(ftruncate);
  REAL(ftruncate64);
  REAL(copy_file_range);
  REAL(sendfile);
  REAL(sendfile64);
  REAL(fflush);
  REAL(rename);
  REAL(renameat);
  REAL(renameat2);
  REAL(chmod);
  REAL(fchmod);
  REAL(fchmodat);
  REAL(chown);
  REAL(lchown);
  REAL(fchown);
  REAL(fchownat);
  REAL(futimens);
  REAL(utimensat);
}

// Runs when the library is loaded, before main of the program.
__attribute__((constructor)) void start() {
  resolve_all();
  const char* fault = getenv("DOSINST_FAULT");
  const char* counts = getenv("DOSINST_FAULT_COUNT");
  if (fault != nullptr) {
    const char* colon = strchr(fault, ':');
    if (colon != nullptr) {
      // Both length and text must match: for "open:1" the first 4 letters also fit "opendir", and
      // only the length, 7 against 4, rules it out.
      for (int k = 0; k < KINDS; ++k)
        if (strlen(KIND_NAMES[k]) == static_cast<size_t>(colon - fault) &&
            strncmp(KIND_NAMES[k], fault, static_cast<size_t>(colon - fault)) == 0)
          fault_kind = k;
      char* end = nullptr;
      // strtol stops at the first character that is no digit. In "write:3:kill" it yields 3 and
      // leaves `end` at ":kill"; with "write:3" `end` is at the empty rest and the call merely
      // fails.
      fault_number = strtol(colon + 1, &end, 10);
      fault_kills = end != nullptr && strcmp(end, ":kill") == 0;
    }
  }
  // Copied, because the variable is removed below while the name is needed at exit.
  if (counts != nullptr) snprintf(count_file, sizeof count_file, "%s", counts);
  const char* kill = getenv("DOSINST_FAULT_KILL");
  kill_at_fault = kill != nullptr && strcmp(kill, "1") == 0;
  unsetenv("DOSINST_FAULT_KILL");
  unsetenv("DOSINST_FAULT");
  unsetenv("DOSINST_FAULT_COUNT");
  unsetenv("LD_PRELOAD");
  // MAP_SHARED is what lets a child's calls add to the parent's counts; with a private mapping
  // each process would count alone after a fork.
  void* memory = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return;
  shared = static_cast<Shared*>(memory);
  owner = getpid();
  armed = 1;
}

// Runs at a normal exit, not after _exit or a killing signal.
__attribute__((destructor)) void finish() {
  armed = 0;
  if (shared == nullptr || count_file[0] == '\0' || getpid() != owner) return;
  char text[1024];
  size_t used = 0;
  for (int k = 0; k < KINDS; ++k)
    used += static_cast<size_t>(
        snprintf(text + used, sizeof text - used, "%s %ld\n", KIND_NAMES[k], shared->counts[k]));
  // `hit` sets the mark only when the kind matched, so `fault_kind` is a valid index here. A hit
  // on the fourth close, of a file opened for writing, gives "injected close 4 written".
  if (shared->injected)
    used += static_cast<size_t>(snprintf(text + used, sizeof text - used, "injected %s %ld%s\n",
                                         KIND_NAMES[fault_kind], fault_number,
                                         shared->injected == 2 ? " written" : ""));
  // REAL goes past the wrappers, so the report does not list its own file. The counts are written
  // first, then the collected paths.
  const int fd = REAL(open)(count_file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  ssize_t ignored = REAL(write)(fd, text, used);
  ignored = REAL(write)(fd, written, written_used);
  (void)ignored;
  REAL(close)(fd);
}

}  // namespace

extern "C" {

// The mode has to be fetched here, as variable arguments cannot be handed on as they are. `hit`
// comes before the real call, so a failing open neither creates nor truncates a file.
int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_of(flags, args);
  va_end(args);
  if (hit(OPEN)) return fail(open_error(flags));
  return note_open(REAL(open)(path, flags, mode), AT_FDCWD, path, flags);
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_of(flags, args);
  va_end(args);
  if (hit(OPEN)) return fail(open_error(flags));
  return note_open(REAL(open64)(path, flags, mode), AT_FDCWD, path, flags);
}

// `dir` goes on to `note_open` too, since a relative path is resolved against it.
int openat(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_of(flags, args);
  va_end(args);
  if (hit(OPEN)) return fail(open_error(flags));
  return note_open(REAL(openat)(dir, path, flags, mode), dir, path, flags);
}

int openat64(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_of(flags, args);
  va_end(args);
  if (hit(OPEN)) return fail(open_error(flags));
  return note_open(REAL(openat64)(dir, path, flags, mode), dir, path, flags);
}

// A failing read leaves the buffer and the file position untouched.
ssize_t read(int fd, void* buffer, size_t count) {
  if (hit(is_console(fd) ? INPUT : READ)) return fail(EIO);
  return REAL(read)(fd, buffer, count);
}

ssize_t pread(int fd, void* buffer, size_t count, off_t at) {
  if (hit(is_console(fd) ? INPUT : READ)) return fail(EIO);
  return REAL(pread)(fd, buffer, count, at);
}

ssize_t pread64(int fd, void* buffer, size_t count, off_t at) {
  if (hit(is_console(fd) ? INPUT : READ)) return fail(EIO);
  return REAL(pread64)(fd, buffer, count, at);
}

// The two kinds are tested apart because the errno differs: EIO for the console, ENOSPC for a
// file.
ssize_t write(int fd, const void* buffer, size_t count) {
  if (is_console(fd)) {
    if (hit(OUTPUT)) return fail(EIO);
  } else if (hit(WRITE)) {
    return fail(ENOSPC);
  }
  return REAL(write)(fd, buffer, count);
}

// Unlike `write`, this reports EIO for files as well.
ssize_t pwrite(int fd, const void* buffer, size_t count, off_t at) {
  if (hit(is_console(fd) ? OUTPUT : WRITE)) return fail(EIO);
  return REAL(pwrite)(fd, buffer, count, at);
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off_t at) {
  if (hit(is_console(fd) ? OUTPUT : WRITE)) return fail(EIO);
  return REAL(pwrite64)(fd, buffer, count, at);
}

// A failing close still releases the descriptor, as the kernel's does.
int close(int fd) {
  const bool failing = hit(is_console(fd) ? OUTPUT : CLOSE);
  // The flag is read and cleared before the real close; after it the kernel may give the same
  // number to an open in another thread, whose flag would then be lost.
  const bool was_writing = fd >= 0 && fd < TRACKED_FDS && writing_fd[fd];
  if (fd >= 0 && fd < TRACKED_FDS) writing_fd[fd] = false;
  // Raises the 1 that `hit` has just stored to 2. `shared` cannot be null here, because `hit`
  // returned true.
  if (failing && was_writing) shared->injected = 2;
  const int result = REAL(close)(fd);
  return failing ? fail(EIO) : result;
}

int mkdir(const char* path, mode_t mode) {
  if (hit(MKDIR)) return fail(ENOSPC);
  const int result = REAL(mkdir)(path, mode);
  // Noted only on success: a directory that already existed makes mkdir fail and is not the run's
  // work.
  if (result == 0) note_written(AT_FDCWD, path);
  return result;
}

int mkdirat(int dir, const char* path, mode_t mode) {
  if (hit(MKDIR)) return fail(ENOSPC);
  const int result = REAL(mkdirat)(dir, path, mode);
  if (result == 0) note_written(dir, path);
  return result;
}

int unlink(const char* path) {
  if (hit(UNLINK)) return fail(EACCES);
  return REAL(unlink)(path);
}

// With AT_REMOVEDIR this removes a directory, which counts as `unlink` too.
int unlinkat(int dir, const char* path, int flags) {
  if (hit(UNLINK)) return fail(EACCES);
  return REAL(unlinkat)(dir, path, flags);
}

// A failing call leaves the working directory as it was, so later relative paths still start from
// the old one.
int chdir(const char* path) {
  if (hit(CHDIR)) return fail(EACCES);
  return REAL(chdir)(path);
}

int fchdir(int fd) {
  if (hit(CHDIR)) return fail(EACCES);
  return REAL(fchdir)(fd);
}

// Counted once, in the parent, before the process splits; the child goes on with the same
// counters.
pid_t fork() {
  if (hit(SPAWN)) return fail(EAGAIN);
  return REAL(fork)();
}

// The child of a vfork would return through this frame; a fork does what
// the caller may rely on.
pid_t vfork() {
  if (hit(SPAWN)) return fail(EAGAIN);
  return REAL(fork)();
}

// Shares its kind with fork. If a fork is the first such call and the child's execve the second,
// spawn:2 lets the fork succeed and makes the execve fail in the child.
int execve(const char* path, char* const argv[], char* const envp[]) {
  if (hit(SPAWN)) return fail(EACCES);
  return REAL(execve)(path, argv, envp);
}

// The posix_spawn functions return the error number itself instead of -1 with errno, so `fail`
// does not fit here.
int posix_spawn(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]) {
  if (hit(SPAWN)) return EAGAIN;
  return REAL(posix_spawn)(pid, path, actions, attributes, argv, envp);
}

int posix_spawnp(pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions,
                 const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]) {
  if (hit(SPAWN)) return EAGAIN;
  return REAL(posix_spawnp)(pid, file, actions, attributes, argv, envp);
}

DIR* opendir(const char* path) {
  if (hit(OPENDIR)) {
    errno = EACCES;
    return nullptr;
  }
  return REAL(opendir)(path);
}

DIR* fdopendir(int fd) {
  if (hit(OPENDIR)) {
    errno = EACCES;
    return nullptr;
  }
  return REAL(fdopendir)(fd);
}

// Null also means the end of the directory; only errno tells the two apart. The call that finds
// the end is counted too: reading three files plus "." and ".." to the end makes 6 calls.
struct dirent* readdir(DIR* dir) {
  if (hit(READDIR)) {
    errno = EIO;
    return nullptr;
  }
  return REAL(readdir)(dir);
}

struct dirent64* readdir64(DIR* dir) {
  if (hit(READDIR)) {
    errno = EIO;
    return nullptr;
  }
  return REAL(readdir64)(dir);
}

// Lookups by path and by descriptor share one kind and one numbering. On a fault `st` is not
// filled.
int stat(const char* path, struct stat* st) {
  if (hit(STAT)) return fail(EIO);
  return REAL(stat)(path, st);
}

int lstat(const char* path, struct stat* st) {
  if (hit(STAT)) return fail(EIO);
  return REAL(lstat)(path, st);
}

int stat64(const char* path, struct stat64* st) {
  if (hit(STAT)) return fail(EIO);
  return REAL(stat64)(path, st);
}

int lstat64(const char* path, struct stat64* st) {
  if (hit(STAT)) return fail(EIO);
  return REAL(lstat64)(path, st);
}

int fstat(int fd, struct stat* st) {
  if (hit(STAT)) return fail(EIO);
  return REAL(fstat)(fd, st);
}

int fstat64(int fd, struct stat64* st) {
  if (hit(STAT)) return fail(EIO);
  return REAL(fstat64)(fd, st);
}

int fstatat(int dir, const char* path, struct stat* st, int flags) {
  if (hit(STAT)) return fail(EIO);
  return REAL(fstatat)(dir, path, st, flags);
}

int fstatat64(int dir, const char* path, struct stat64* st, int flags) {
  if (hit(STAT)) return fail(EIO);
  return REAL(fstatat64)(dir, path, st, flags);
}

// Counts cuts made through a descriptor; an open with O_TRUNC counts as `open`.
int ftruncate(int fd, off_t length) {
  if (hit(TRUNCATE)) return fail(EIO);
  return REAL(ftruncate)(fd, length);
}

int ftruncate64(int fd, off_t length) {
  if (hit(TRUNCATE)) return fail(EIO);
  return REAL(ftruncate64)(fd, length);
}

// The fault comes before any byte moves, so both offsets and the output file stay as they were.
ssize_t copy_file_range(int in, off_t* in_offset, int out, off_t* out_offset, size_t count, unsigned flags) {
  if (hit(TRANSFER)) return fail(EIO);
  return REAL(copy_file_range)(in, in_offset, out, out_offset, count, flags);
}

ssize_t sendfile(int out, int in, off_t* offset, size_t count) {
  if (hit(TRANSFER)) return fail(EIO);
  return REAL(sendfile)(out, in, offset, count);
}

ssize_t sendfile64(int out, int in, off_t* offset, size_t count) {
  if (hit(TRANSFER)) return fail(EIO);
  return REAL(sendfile64)(out, in, offset, count);
}

// A flush of the console that fails loses what was buffered, as a write
// to a full or broken device does.
int fflush(FILE* stream) {
  // Only these two streams are counted. A flush of another stream, or of all with a null pointer,
  // goes straight on.
  if ((stream == stdout || stream == stderr) && hit(OUTPUT)) {
    // Without the purge the text would stay buffered and could still come out at a later flush or
    // at exit.
    __fpurge(stream);
    errno = EIO;
    return EOF;
  }
  return REAL(fflush)(stream);
}

// On a fault both names stay as they were. A successful rename adds no "wrote" line, so the file
// is listed under the name it was opened with.
int rename(const char* from, const char* to) {
  if (hit(RENAME)) return fail(EACCES);
  return REAL(rename)(from, to);
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
  if (hit(RENAME)) return fail(EACCES);
  return REAL(renameat)(from_dir, from, to_dir, to);
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
  if (hit(RENAME)) return fail(EACCES);
  return REAL(renameat2)(from_dir, from, to_dir, to, flags);
}

// The three chmod forms share one numbering, so chmod:2 may hit a call by path or by descriptor,
// whichever comes second.
int chmod(const char* path, mode_t mode) {
  if (hit(CHMOD)) return fail(EPERM);
  return REAL(chmod)(path, mode);
}

int fchmod(int fd, mode_t mode) {
  if (hit(CHMOD)) return fail(EPERM);
  return REAL(fchmod)(fd, mode);
}

int fchmodat(int dir, const char* path, mode_t mode, int flags) {
  if (hit(CHMOD)) return fail(EPERM);
  return REAL(fchmodat)(dir, path, mode, flags);
}

// On a fault owner and group both stay unchanged, as the real call is not made.
int chown(const char* path, uid_t uid, gid_t gid) {
  if (hit(CHOWN)) return fail(EPERM);
  return REAL(chown)(path, uid, gid);
}

int lchown(const char* path, uid_t uid, gid_t gid) {
  if (hit(CHOWN)) return fail(EPERM);
  return REAL(lchown)(path, uid, gid);
}

int fchown(int fd, uid_t uid, gid_t gid) {
  if (hit(CHOWN)) return fail(EPERM);
  return REAL(fchown)(fd, uid, gid);
}

int fchownat(int dir, const char* path, uid_t uid, gid_t gid, int flags) {
  if (hit(CHOWN)) return fail(EPERM);
  return REAL(fchownat)(dir, path, uid, gid, flags);
}

// Counted together with `utimensat`; a fault leaves the old times in place.
int futimens(int fd, const struct timespec times[2]) {
  if (hit(UTIMES)) return fail(EPERM);
  return REAL(futimens)(fd, times);
}

int utimensat(int dir, const char* path, const struct timespec times[2], int flags) {
  if (hit(UTIMES)) return fail(EPERM);
  return REAL(utimensat)(dir, path, times, flags);
}

}  // extern "C"
