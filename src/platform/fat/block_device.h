// The bytes of a disk image that can also be written. The FAT writer sees an
// image only through this interface: the host writes a file, the tests hand
// it bytes in memory that can fail a write or stop taking writes, as a
// device would whose process was killed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/fat/image_source.h"

namespace dosinst {

class BlockDevice : public ImageSource {
 public:
  // Writes exactly `count` bytes at `offset`; false when they cannot all be
  // written. A device never grows: writes beyond its size fail.
  virtual bool write_at(std::uint64_t offset, const void* data, std::size_t count) = 0;
  // Makes what was written durable (fsync for a file); false on failure.
  virtual bool flush() { return true; }
};

// A device in memory, for tests: it can fail one write, or stop applying
// writes after a given number, so that its bytes are what a process killed at
// that point would have left.
class MemoryDevice : public BlockDevice {
 public:
  explicit MemoryDevice(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t size() const override { return bytes_.size(); }
  bool read_at(std::uint64_t offset, void* buffer, std::size_t count) override;
  bool write_at(std::uint64_t offset, const void* data, std::size_t count) override;

  // Write number `n` (counted from 1 over the device's life) fails and changes nothing.
  void fail_write(std::uint64_t n) { fail_write_ = n; }
  // Writes after number `n` change nothing and fail.
  void stop_after(std::uint64_t n) { stop_after_ = n; }
  // How many writes were asked for.
  std::uint64_t writes() const { return writes_; }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint64_t writes_ = 0;
  std::uint64_t fail_write_ = 0;
  std::uint64_t stop_after_ = ~std::uint64_t{0};
};

// A range of another device, such as a partition of a disk image: offsets
// are counted from its start, and nothing outside it is read or written.
class DeviceWindow : public BlockDevice {
 public:
  DeviceWindow(ImageSource& base, std::uint64_t offset, std::uint64_t size)
      : base_(base), offset_(offset), size_(size) {}
  std::uint64_t size() const override { return size_; }
  bool read_at(std::uint64_t offset, void* buffer, std::size_t count) override;
  // Fails when the base is not a BlockDevice.
  bool write_at(std::uint64_t offset, const void* data, std::size_t count) override;
  bool flush() override;

 private:
  ImageSource& base_;
  std::uint64_t offset_;
  std::uint64_t size_;
};

}  // namespace dosinst
