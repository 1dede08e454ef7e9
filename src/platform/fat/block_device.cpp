/*
 * Bounds-checked access to bytes in memory, and to a range of another source. The window checks a
 * request against its own size, then shifts it by its start and hands it to the base. Reading
 * works over any base, while writing and flushing need one that is a BlockDevice.
 */
#include "platform/fat/block_device.h"

#include <cstring>

namespace dosinst {

namespace {

bool inside(std::uint64_t offset, std::size_t count, std::uint64_t size) {
  return offset <= size && count <= size - offset;
}

}  // namespace

bool MemoryDevice::read_at(std::uint64_t offset, void* buffer, std::size_t count) {
  if (!inside(offset, count, bytes_.size())) return false;
  if (count > 0) std::memcpy(buffer, bytes_.data() + offset, count);
  return true;
}

bool MemoryDevice::write_at(std::uint64_t offset, const void* data, std::size_t count) {
  // Counted before any test, so refused writes have numbers too; as numbers begin at 1, a
  // fail_write_ of 0 matches none.
  ++writes_;
  if (writes_ == fail_write_ || writes_ > stop_after_) return false;
  if (!inside(offset, count, bytes_.size())) return false;
  if (count > 0) std::memcpy(bytes_.data() + offset, data, count);
  return true;
}

bool DeviceWindow::read_at(std::uint64_t offset, void* buffer, std::size_t count) {
  return inside(offset, count, size_) && base_.read_at(offset_ + offset, buffer, count);
}

bool DeviceWindow::write_at(std::uint64_t offset, const void* data, std::size_t count) {
  auto* device = dynamic_cast<BlockDevice*>(&base_);
  return device != nullptr && inside(offset, count, size_) && device->write_at(offset_ + offset, data, count);
}

bool DeviceWindow::flush() {
  auto* device = dynamic_cast<BlockDevice*>(&base_);
  return device != nullptr && device->flush();
}

}  // namespace dosinst
