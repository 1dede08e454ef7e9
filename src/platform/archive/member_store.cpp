#include "platform/archive/member_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace dosinst {

std::unique_ptr<MemberStore> MemberStore::make(std::uint64_t expected, std::uint64_t memory_limit,
                                               std::string& error) {
  std::unique_ptr<MemberStore> store(new MemberStore());
  store->memory_limit_ = memory_limit;
  if (expected <= memory_limit) {
    store->bytes_.reserve(static_cast<std::size_t>(expected));
    return store;
  }
  if (!store->to_file(error)) return nullptr;
  return store;
}

// Moves the bytes held so far into a new private file.
bool MemberStore::to_file(std::string& error) {
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/dosinst-member-XXXXXX";
  if (::mkdtemp(dir.data()) == nullptr) {
    error = "cannot make a private temporary folder: " + std::string(std::strerror(errno));
    return false;
  }
  const std::string file = dir + "/data";
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  const int saved = errno;
  ::unlink(file.c_str());
  ::rmdir(dir.c_str());
  if (fd < 0) {
    error = "cannot make a private temporary file: " + std::string(std::strerror(saved));
    return false;
  }
  std::vector<std::uint8_t> held;
  held.swap(bytes_);
  fd_ = fd;
  size_ = 0;
  return append(held.data(), held.size(), error);
}

MemberStore::~MemberStore() {
  if (fd_ >= 0) ::close(fd_);
}

bool MemberStore::append(const void* data, std::size_t count, std::string& error) {
  if (fd_ < 0 && count > memory_limit_ - std::min<std::uint64_t>(memory_limit_, size_) && !to_file(error))
    return false;
  if (fd_ < 0) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + count);
    size_ += count;
    return true;
  }
  const auto* p = static_cast<const char*>(data);
  while (count > 0) {
    const ssize_t n = ::pwrite(fd_, p, count, static_cast<off_t>(size_));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = "cannot write the private temporary file: " + std::string(std::strerror(errno));
      return false;
    }
    p += n;
    size_ += static_cast<std::uint64_t>(n);
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

bool MemberStore::read_at(std::uint64_t offset, void* buffer, std::size_t count) {
  if (offset > size_ || count > size_ - offset) return false;
  if (fd_ < 0) {
    if (count > 0) std::memcpy(buffer, bytes_.data() + offset, count);
    return true;
  }
  auto* out = static_cast<char*>(buffer);
  while (count > 0) {
    const ssize_t n = ::pread(fd_, out, count, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out += n;
    offset += static_cast<std::uint64_t>(n);
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace dosinst
