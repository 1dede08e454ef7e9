#include "platform/host/host_files.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/log/sha256.h"

namespace dosinst {

namespace {

constexpr std::size_t CHUNK = 1 << 16;

long read_some(int fd, char* buffer, std::size_t count) {
  for (;;) {
    const ssize_t n = ::read(fd, buffer, count);
    if (n < 0 && errno == EINTR) continue;
    return static_cast<long>(n);
  }
}

}  // namespace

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

bool host_file_exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool regular_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool hash_host_file(const std::string& path, std::string& hex, std::uint64_t& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  Sha256 sha;
  std::vector<char> buffer(CHUNK);
  bytes = 0;
  long n;
  while ((n = read_some(fd, buffer.data(), buffer.size())) > 0) {
    sha.update(buffer.data(), static_cast<std::size_t>(n));
    bytes += static_cast<std::uint64_t>(n);
  }
  ::close(fd);
  if (n < 0) return false;
  hex = sha.hex();
  return true;
}

bool copy_host_file(const std::string& from, const std::string& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (in < 0) return false;
  struct stat st;
  if (::fstat(in, &st) != 0) {
    ::close(in);
    return false;
  }
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (out < 0) {
    ::close(in);
    return false;
  }
  std::vector<char> buffer(CHUNK);
  bool ok = true;
  long n;
  while ((n = read_some(in, buffer.data(), buffer.size())) > 0)
    if (!write_all(out, buffer.data(), static_cast<std::size_t>(n))) {
      ok = false;
      break;
    }
  ok = ok && n == 0 && ::fchmod(out, st.st_mode & 07777) == 0;
  ok = ::close(out) == 0 && ok;
  ::close(in);
  if (!ok) ::unlink(to.c_str());
  return ok;
}

}  // namespace dosinst
