/*
 * Reads, hashes and copies host files through raw descriptors, moving the bytes in chunks so that
 * a large file need not fit in memory. Reads go through one helper that retries after a signal,
 * and copies are written out by the same loop that callers can use directly. The hash and the
 * copies refuse a link as the last part of the path, while the whole-file read follows links and
 * checks the opened descriptor instead of the path.
 */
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

// Returns 0 at the end of the file and -1 with errno set on an error, so a caller's loop ends on
// both and has to look at the sign afterwards.
long read_some(int fd, char* buffer, std::size_t count) {
  for (;;) {
    const ssize_t n = ::read(fd, buffer, count);
    if (n < 0 && errno == EINTR) continue;
    return static_cast<long>(n);
  }
}

}  // namespace

// A write may take only part of the data: of 100 bytes the host may accept 60, then the loop goes
// on with the remaining 40. A count of 0 succeeds without a call.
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
      // Error events such as POLLERR also lead back to the write, which then reports the real
      // cause. Only a failed poll or an invalid descriptor ends here.
      if (ready > 0 && (pfd.revents & POLLNVAL) == 0) continue;
      errno = EAGAIN;
    }
    // A write that returns 0 sets no errno, so one is supplied for the caller to report.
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

// On failure `hex` keeps its old value, but `bytes` may already hold the count read so far.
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

namespace {

// Copies `from` to `to` with the permission bits `mode`, or from's own when
// `mode` is negative; from's bits in `from_mode`.
bool copy_file(const std::string& from, const std::string& to, int mode, unsigned& from_mode) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (in < 0) return false;
  struct stat st;
  if (::fstat(in, &st) != 0) {
    ::close(in);
    return false;
  }
  // Created with 0600, so a new file is open to its owner alone until the content is complete and
  // the final bits are set.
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
  from_mode = st.st_mode & 07777;
  const mode_t bits = mode < 0 ? static_cast<mode_t>(from_mode) : static_cast<mode_t>(mode);
  ok = ok && n == 0 && ::fchmod(out, bits) == 0;
  // The close comes first in the expression so that it runs even after a failure; its own error
  // counts too, since a delayed write error can appear there.
  ok = ::close(out) == 0 && ok;
  ::close(in);
  if (!ok) ::unlink(to.c_str());
  return ok;
}

}  // namespace

bool copy_host_file(const std::string& from, const std::string& to) {
  unsigned mode = 0;
  return copy_file(from, to, -1, mode);
}

bool copy_host_file_private(const std::string& from, const std::string& to, unsigned& mode) {
  return copy_file(from, to, 0600, mode);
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
    result = WholeRead::not_regular;
  } else if (static_cast<std::uint64_t>(st.st_size) > cap) {
    result = WholeRead::too_large;
  } else {
    // The size read is what counts: the file may grow while it is read.
    std::vector<char> buffer(CHUNK);
    long n;
    while ((n = read_some(fd, buffer.data(), buffer.size())) > 0) {
      // `text` never exceeds `cap`, so the subtraction cannot wrap. With a cap of 100000, a first
      // read of 65536 leaves 34464, and a second read of 34465 is refused.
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

}  // namespace dosinst
