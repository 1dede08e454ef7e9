// The bytes of a disk image, read at offsets. The FAT reader sees an image
// only through this interface: the host reads a file, the tests and the fuzzer
// hand it bytes held in memory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dosinst {

class ImageSource {
 public:
  virtual ~ImageSource() = default;
  virtual std::uint64_t size() const = 0;
  // Reads exactly `count` bytes at `offset`; false when they cannot all be
  // read (beyond the end, or a failing device).
  virtual bool read_at(std::uint64_t offset, void* buffer, std::size_t count) = 0;
};

// An image held in memory by the caller, who keeps the bytes alive.
class MemoryImage : public ImageSource {
 public:
  MemoryImage(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint64_t size() const override { return size_; }
  bool read_at(std::uint64_t offset, void* buffer, std::size_t count) override;

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

}  // namespace dosinst
