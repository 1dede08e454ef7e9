// A disk image file on the host, opened read-only: its bytes never change.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/fat/image_source.h"

namespace dosinst {

class ImageFile : public ImageSource {
 public:
  // Opens the regular file `path` for reading. Null with `error` saying why
  // when it cannot be opened or is not a regular file.
  static std::unique_ptr<ImageFile> open(const std::string& path, std::string& error);
  ~ImageFile() override;
  ImageFile(const ImageFile&) = delete;
  ImageFile& operator=(const ImageFile&) = delete;

  std::uint64_t size() const override { return size_; }
  bool read_at(std::uint64_t offset, void* buffer, std::size_t count) override;

  // Whether both are the same file of the host.
  bool same_file(const ImageFile& other) const { return device_ == other.device_ && inode_ == other.inode_; }

 private:
  ImageFile(int fd, std::uint64_t size, std::uint64_t device, std::uint64_t inode)
      : fd_(fd), size_(size), device_(device), inode_(inode) {}

  int fd_;
  std::uint64_t size_;
  std::uint64_t device_;
  std::uint64_t inode_;
};

}  // namespace dosinst
