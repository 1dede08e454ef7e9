/*
 * Serves reads of any length from a small set of block-sized slots over an image source. A read is
 * cut at block borders, and each piece comes from the slot that slot_for finds or fills. A counter
 * stamped on a slot at each use gives the order of replacement. Whoever writes to the source must
 * then call update, or later reads may return the old bytes.
 */
#include "platform/fat/block_cache.h"

#include <cstring>

namespace dosinst {

BlockCache::BlockCache(ImageSource& source, std::size_t block_size)
    : source_(source), block_size_(block_size), data_(SLOTS * block_size) {
  for (auto& b : blocks_) b = NO_BLOCK;
}

int BlockCache::slot_for(std::uint64_t block) {
  if (blocks_[last_] == block) {  // a chain mostly stays in one FAT sector
    last_use_[last_] = ++clock_;
    return last_;
  }
  // Unused slots have stamp 0 and real stamps begin at 1, so empty slots are filled before a block
  // is dropped.
  int victim = 0;
  for (int i = 0; i < static_cast<int>(SLOTS); ++i) {
    if (blocks_[i] == block) {
      last_use_[i] = ++clock_;
      return last_ = i;
    }
    if (last_use_[i] < last_use_[victim]) victim = i;
  }
  blocks_[victim] = NO_BLOCK;  // a failed read leaves the slot empty, not stale
  if (!source_.read_at(block * block_size_, &data_[victim * block_size_], block_size_)) return -1;
  blocks_[victim] = block;
  last_use_[victim] = ++clock_;
  return last_ = victim;
}

bool BlockCache::read(std::uint64_t offset, void* buffer, std::size_t count) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  while (count > 0) {
    const std::uint64_t block = offset / block_size_;
    const std::size_t within = static_cast<std::size_t>(offset % block_size_);
    // With 512-byte blocks, 4 bytes at offset 510 take 2 from block 0 and 2 from block 1. If the
    // second block fails, the first 2 are already in the buffer.
    std::size_t part = block_size_ - within;
    if (part > count) part = count;
    const int slot = slot_for(block);
    if (slot < 0) return false;
    std::memcpy(out, &data_[slot * block_size_ + within], part);
    out += part;
    offset += part;
    count -= part;
  }
  return true;
}

void BlockCache::update(std::uint64_t offset, const void* data, std::size_t count) {
  const auto* in = static_cast<const std::uint8_t*>(data);
  for (int i = 0; i < static_cast<int>(SLOTS); ++i) {
    if (blocks_[i] == NO_BLOCK) continue;
    const std::uint64_t start = blocks_[i] * block_size_;
    const std::uint64_t end = start + block_size_;
    if (offset >= end || offset + count <= start) continue;
    // Only the overlap is copied: 100 bytes written at 500 put 12 into block 0 and, from in + 12,
    // 88 into block 1.
    const std::uint64_t from = offset > start ? offset : start;
    const std::uint64_t to = offset + count < end ? offset + count : end;
    std::memcpy(&data_[i * block_size_ + (from - start)], in + (from - offset),
                static_cast<std::size_t>(to - from));
  }
}

}  // namespace dosinst
