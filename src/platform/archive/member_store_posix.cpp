/*
 * Makes the file half of the store: a temporary file is opened, its names are removed, and the
 * bytes held in memory are written to it through append.
 */
#include "platform/archive/member_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace dosinst {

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
  // unlink and rmdir may change errno, so the reason open failed is kept first.
  const int saved = errno;
  ::unlink(file.c_str());
  ::rmdir(dir.c_str());
  if (fd < 0) {
    error = "cannot make a private temporary file: " + std::string(std::strerror(saved));
    return false;
  }
  // The arena's bytes are copied out before shrink_to, which can drop the pages they lie in.
  std::vector<std::uint8_t> held;
  if (arena_ != nullptr) {
    const std::uint8_t* bytes = arena_->at(arena_offset_);
    held.assign(bytes, bytes + size_);
    arena_->shrink_to(arena_offset_);
    arena_ = nullptr;
  } else held.swap(bytes_);
  fd_ = fd;
  // With fd_ set and size_ back at 0, append writes the held bytes from the file's start and
  // counts them again.
  size_ = 0;
  return append(held.data(), held.size(), error);
}

MemberStore::~MemberStore() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace dosinst
