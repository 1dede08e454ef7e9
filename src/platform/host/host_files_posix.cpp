/*
 * Implements the host file calls on POSIX descriptors and stat. Two styles of transfer stand side
 * by side: the streaming loops move the descriptor's own position, while the positioned ones pass
 * an offset with each call and leave that position alone. Both repeat short and interrupted
 * transfers until the count is met or the host refuses. Questions about a path are answered by a
 * fresh stat each time, so an answer can be outdated by the time the path is opened.
 */
#include "platform/host/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace dosinst {

namespace {

constexpr std::size_t CHUNK = 1 << 16;

// The retry applies to -1 with EINTR only; a short read is handed back as it is, and the callers
// loop until 0.
long read_some(int fd, char* buffer, std::size_t count) {
  for (;;) {
    const ssize_t n = ::read(fd, buffer, count);
    if (n < 0 && errno == EINTR) continue;
    return static_cast<long>(n);
  }
}

}  // namespace

// Progress is kept in `data` and `count`, so after an interruption or a wait the next write
// resumes at the first byte not yet taken.
bool write_all(int fd, const char* data, std::size_t count) {
  while (count > 0) {
    const ssize_t n = ::write(fd, data, count);
    if (n > 0) {
      data += n;
      count -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A descriptor left non-blocking by another program: waited on.
      struct pollfd pfd {
        fd, POLLOUT, 0
      };
      int ready;
      do {
        // No timeout: the call blocks until the reader at the other end makes room or the
        // descriptor reports an error.
        ready = ::poll(&pfd, 1, -1);
      } while (ready < 0 && errno == EINTR);
      if (ready > 0 && (pfd.revents & POLLNVAL) == 0) continue;
      errno = EAGAIN;
    }
    if (n == 0) errno = EIO;
    return false;
  }
  return true;
}

// The end of the file before `count` bytes is a failure, and errno is then not set by it. The
// buffer may be partly filled when this returns false.
bool read_all_at(int fd, std::uint64_t offset, void* buffer, std::size_t count) {
  auto* out = static_cast<char*>(buffer);
  while (count > 0) {
    const ssize_t n = ::pread(fd, out, count, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out += n;
    offset += static_cast<std::uint64_t>(n);
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

// Stops at the first refusal, so on false a leading part of the data may already be in the file.
bool write_all_at(int fd, std::uint64_t offset, const void* data, std::size_t count) {
  const auto* in = static_cast<const char*>(data);
  while (count > 0) {
    const ssize_t n = ::pwrite(fd, in, count, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    in += n;
    offset += static_cast<std::uint64_t>(n);
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

bool host_is_terminal(int fd) { return ::isatty(fd) != 0; }

bool host_file_exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// realpath fails when a part of the path does not exist, so a file yet to be created comes back
// unresolved.
std::string host_real_path(const std::string& path) {
  char real[PATH_MAX];
  return ::realpath(path.c_str(), real) != nullptr ? std::string(real) : path;
}

HostKind host_kind(const std::string& path, bool follow) {
  struct stat st;
  // A dangling link shows the difference: followed, it is missing; not followed, it is `other`. A
  // stat refused for lack of permission also gives missing, with errno telling the two apart.
  if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return HostKind::missing;
  if (S_ISDIR(st.st_mode)) return HostKind::directory;
  return S_ISREG(st.st_mode) ? HostKind::regular : HostKind::other;
}

bool host_dir_names(const std::string& dir, std::vector<std::string>& names) {
  names.clear();
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return false;
  while (dirent* e = ::readdir(d))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
  ::closedir(d);
  return true;
}

long read_host_file_head(const std::string& path, void* buffer, std::size_t count) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  // The result may be less than `count`, as for a file shorter than the buffer, and 0 for an empty
  // one.
  const ssize_t n = ::pread(fd, buffer, count, 0);
  ::close(fd);
  return static_cast<long>(n);
}

bool regular_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

WholeRead read_regular_file(const std::string& path, std::size_t cap, std::string& text) {
  text.clear();
  // Not blocking: a FIFO opens at once instead of waiting for a writer, and
  // is then refused.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == EISDIR ? WholeRead::directory : WholeRead::cannot_open;
  struct stat st;
  WholeRead result = WholeRead::done;
  if (::fstat(fd, &st) != 0) {
    result = WholeRead::failed;
  } else if (S_ISDIR(st.st_mode)) {
    result = WholeRead::directory;
  } else if (!S_ISREG(st.st_mode)) {
    // Tested on the open descriptor, so the file judged is the very one that is read, even if the
    // path is replaced meanwhile.
    result = WholeRead::not_regular;
  } else if (static_cast<std::uint64_t>(st.st_size) > cap) {
    result = WholeRead::too_large;
  } else {
    // The size read is what counts: the file may grow while it is read.
    std::vector<char> buffer(CHUNK);
    long n;
    while ((n = read_some(fd, buffer.data(), buffer.size())) > 0) {
      // Compared with the room left before appending, so a file of exactly `cap` bytes passes and
      // one that has grown beyond it since the fstat does not.
      if (static_cast<std::size_t>(n) > cap - text.size()) {
        result = WholeRead::too_large;
        break;
      }
      text.append(buffer.data(), static_cast<std::size_t>(n));
    }
    if (n < 0) result = WholeRead::failed;
  }
  ::close(fd);
  if (result != WholeRead::done) text.clear();
  return result;
}

bool write_host_file(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const bool written = write_all(fd, text.data(), text.size());
  // Saved because the close below may overwrite errno. The write's error is restored when the
  // write failed; otherwise the close's own error stands.
  const int why = errno;
  if (::close(fd) != 0 || !written) {
    if (!written) errno = why;
    return false;
  }
  return true;
}

}  // namespace dosinst
