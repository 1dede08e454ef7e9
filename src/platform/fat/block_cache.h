// A few blocks of an image kept in memory, the least recently used one
// replaced first. The FAT and the directories are read through it, so that
// following a cluster chain reads each FAT sector once and not once a cluster.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/fat/image_source.h"

namespace dosinst {

class BlockCache {
 public:
  static constexpr std::size_t SLOTS = 8;

  // `block_size` is the unit read from the source, a sector.
  BlockCache(ImageSource& source, std::size_t block_size);

  // Copies `count` bytes at `offset`, across blocks when needed; false when
  // a block cannot be read whole.
  bool read(std::uint64_t offset, void* buffer, std::size_t count);

  // `count` bytes at `offset` were written to the source: the blocks kept
  // that hold them take the new bytes.
  void update(std::uint64_t offset, const void* data, std::size_t count);

 private:
  // The slot that holds block `block`, read in when missing; -1 on failure.
  int slot_for(std::uint64_t block);

  static constexpr std::uint64_t NO_BLOCK = ~std::uint64_t{0};
  ImageSource& source_;
  std::size_t block_size_;
  std::uint64_t blocks_[SLOTS];
  std::uint64_t last_use_[SLOTS] = {};
  std::uint64_t clock_ = 0;
  int last_ = 0;                    // the slot used last
  std::vector<std::uint8_t> data_;  // SLOTS blocks
};

}  // namespace dosinst
