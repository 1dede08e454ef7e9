/*
 * Gives byte-range access to a disk image held in a regular host file, and the host clock as a DOS
 * date and time. Opening takes an exclusive lock and records the file's size once; reads and
 * writes are then held to that size, so the image never grows through them.
 */
#include "platform/host/image_device.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/host/host_files.h"

namespace dosinst {

std::unique_ptr<ImageDevice> ImageDevice::open(const std::string& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error = std::string("it cannot be opened for writing: ") + std::strerror(errno);
    return nullptr;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = "it is not a regular file";
    return nullptr;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // The errno of flock is saved first, since close may overwrite it.
    const int why = errno;
    ::close(fd);
    error = why == EWOULDBLOCK ? std::string("it is in use: another program holds its lock")
                               : std::string("it cannot be locked: ") + std::strerror(why);
    return nullptr;
  }
  return std::unique_ptr<ImageDevice>(new ImageDevice(fd, static_cast<std::uint64_t>(st.st_size)));
}

ImageDevice::~ImageDevice() { ::close(fd_); }

bool ImageDevice::read_at(std::uint64_t offset, void* buffer, std::size_t count) {
  // Comparing count with the room left after offset avoids the wrap that offset + count could
  // have.
  if (offset > size_ || count > size_ - offset) return false;
  return read_all_at(fd_, offset, buffer, count);
}

bool ImageDevice::write_at(std::uint64_t offset, const void* data, std::size_t count) {
  if (offset > size_ || count > size_ - offset) return false;
  return write_all_at(fd_, offset, data, count);
}

bool ImageDevice::flush() { return ::fdatasync(fd_) == 0; }

DosStamp host_dos_now() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  if (::localtime_r(&now, &t) == nullptr || t.tm_year < 80) return {(0 << 9) | (1 << 5) | 1, 0};
  DosStamp s;
  // Years count from 1980: 25 December 2026 gives (46 << 9) | (12 << 5) | 25 = 0x5D99.
  s.date = static_cast<std::uint16_t>(((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
  // Seconds have five bits, so they are stored in steps of two.
  s.time = static_cast<std::uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
  return s;
}

}  // namespace dosinst
