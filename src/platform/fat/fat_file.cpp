/*
 * Turns a file's cluster chain into byte reads from the image. The constructor follows the chain
 * once and keeps its runs with the file index at which each begins; read_at searches those indexes
 * and reads run by run, and read adds only the moving position. A chain found damaged at opening
 * makes all reads of one byte or more, and of none, return -1.
 */
#include "platform/fat/fat_file.h"

#include <algorithm>
#include <cstdint>

namespace dosinst {

FatFile::FatFile(FatVolume& volume, const FatEntry& entry)
    : volume_(&volume),
      size_(entry.size),
      first_cluster_(entry.first_cluster),
      entry_offset_(entry.entry_offset) {
  // With volume_ null, is_open() is false, so a directory's bytes cannot be read as a file.
  if (entry.is_directory()) {
    volume_ = nullptr;
    return;
  }
  std::uint32_t length;
  damage_ = volume.follow_chain(first_cluster_, length, runs_);
  const std::uint64_t cluster_bytes = volume.geometry().bytes_per_cluster;
  const std::uint64_t needed = (std::uint64_t{size_} + cluster_bytes - 1) / cluster_bytes;
  // A chain longer than the size is read up to the size, as DOS does.
  if (damage_ == ChainEnd::end_mark && length < needed) damage_ = ChainEnd::out_of_range;
  starts_.reserve(runs_.size());
  std::uint32_t index = 0;
  for (const ClusterRun& run : runs_) {
    starts_.push_back(index);
    index += run.count;
  }
}

long FatFile::read_at(std::uint64_t offset, void* buffer, std::size_t count) {
  if (!readable()) return -1;
  if (offset >= size_ || count == 0) return 0;
  if (count > size_ - offset) count = static_cast<std::size_t>(size_ - offset);
  // The count goes back as a long, which has only 32 bits on some platforms.
  if (count > static_cast<std::size_t>(INT32_MAX)) count = INT32_MAX;
  const std::uint64_t cluster_bytes = volume_->geometry().bytes_per_cluster;
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    // The run that holds the byte at `offset` (the chain covers the size).
    const std::uint64_t index = offset / cluster_bytes;
    // The run wanted is the one before the first that starts beyond the index. Runs of 3 and 1
    // clusters start at 0 and 3; with 2048-byte clusters, offset 7000 has index 3, so the second
    // run is taken, at 7000 - 6144 = 856 bytes into it.
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), index);
    if (after == starts_.begin()) return -1;
    const std::size_t at = static_cast<std::size_t>(after - starts_.begin()) - 1;
    const ClusterRun& run = runs_[at];
    const std::uint64_t within = offset - std::uint64_t{starts_[at]} * cluster_bytes;
    if (within >= run.count * cluster_bytes) return -1;
    std::uint64_t part = run.count * cluster_bytes - within;
    if (part > count - done) part = count - done;
    const std::uint64_t start = volume_->cluster_offset(run.first) + within;
    // A failure in a later run gives -1 for the whole call, and read() then leaves the position
    // alone.
    if (!volume_->image().read_at(start, out + done, static_cast<std::size_t>(part))) return -1;
    done += static_cast<std::size_t>(part);
    offset += part;
  }
  return static_cast<long>(done);
}

long FatFile::read(void* buffer, std::size_t count) {
  const long n = read_at(position_, buffer, count);
  if (n > 0) position_ += static_cast<std::uint64_t>(n);
  return n;
}

}  // namespace dosinst
