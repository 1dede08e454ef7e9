/*
 * Opens a host file read-only and serves bounded reads from its descriptor, which the object owns
 * until its destructor closes it.
 */
#include "platform/drives/image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/host/host_files.h"

namespace dosinst {

std::unique_ptr<ImageFile> ImageFile::open(const std::string& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open '" + path + "': " + std::strerror(errno);
    return nullptr;
  }
  struct stat st;
  // Asked of the open descriptor and not of the path, so type, size and identity belong to the
  // very file that is read later.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = "'" + path + "' is not a regular file";
    return nullptr;
  }
  return std::unique_ptr<ImageFile>(
      new ImageFile(fd, static_cast<std::uint64_t>(st.st_size), st.st_dev, st.st_ino));
}

ImageFile::~ImageFile() { ::close(fd_); }

bool ImageFile::read_at(std::uint64_t offset, void* buffer, std::size_t count) {
  // The offset is checked first, so size_ - offset cannot wrap as offset + count could.
  if (offset > size_ || count > size_ - offset) return false;
  return read_all_at(fd_, offset, buffer, count);
}

}  // namespace dosinst
