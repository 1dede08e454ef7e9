// The FAT of a volume open for writing, held in memory whole: entries are
// read and changed here, the free clusters counted once and kept counted, and
// the sectors changed since the last flush written to every FAT copy, the
// first copy first, when the writer says so. Nothing reaches the image
// between flushes, so the writer decides the order in which the image sees
// its changes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/fat/block_device.h"
#include "platform/fat/boot_sector.h"

namespace dosinst {

class FatTable {
 public:
  // Reads the FAT in use of the volume `geometry` describes.
  bool load(ImageSource& image, const FatGeometry& geometry, std::string& error);

  // The entry of `cluster` (< cluster_count + 2); FAT32: its low 28 bits.
  std::uint32_t get(std::uint32_t cluster) const;
  // Sets an entry (FAT32 keeps the top 4 bits as they were).
  void set(std::uint32_t cluster, std::uint32_t value);

  // The value that ends a chain, and the one of a bad cluster.
  std::uint32_t end_mark() const { return end_mark_; }
  std::uint32_t bad_mark() const { return end_mark_ - 8; }

  // Data clusters whose entry is 0.
  std::uint32_t free_count() const { return free_; }
  // A free cluster, searched from the last one handed out (or `hint`) on,
  // or 0 when there is none. It stays free until set.
  std::uint32_t find_free();
  void set_hint(std::uint32_t cluster) { next_ = cluster; }
  std::uint32_t hint() const { return next_; }

  // Marks every sector dirty where a FAT copy on `image` differs from the
  // table, so that the next flush makes all copies equal.
  bool mark_differing(ImageSource& image);
  // Writes the changed sectors to every FAT copy, the first copy first.
  bool flush(BlockDevice& device);
  bool dirty() const;

 private:
  void mark(std::uint64_t byte);

  FatGeometry geometry_;
  std::vector<std::uint8_t> bytes_;
  std::vector<bool> dirty_;  // one a sector
  std::uint32_t end_mark_ = 0;
  std::uint32_t free_ = 0;
  std::uint32_t next_ = 2;
};

}  // namespace dosinst
