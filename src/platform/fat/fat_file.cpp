#include "platform/fat/fat_file.h"

#include <cstdint>

namespace dosinst {

FatFile::FatFile(FatVolume& volume, const FatEntry& entry)
    : volume_(&volume),
      size_(entry.size),
      first_cluster_(entry.first_cluster),
      entry_offset_(entry.entry_offset) {
  if (entry.is_directory()) {
    volume_ = nullptr;
    return;
  }
  std::uint32_t length;
  damage_ = volume.follow_chain(first_cluster_, length);
  const std::uint64_t cluster_bytes = volume.geometry().bytes_per_cluster;
  const std::uint64_t needed = (std::uint64_t{size_} + cluster_bytes - 1) / cluster_bytes;
  // A chain longer than the size is read up to the size, as DOS does.
  if (damage_ == ChainEnd::end_mark && length < needed) damage_ = ChainEnd::out_of_range;
  index_ = 0;
  cluster_ = first_cluster_;
}

bool FatFile::reach(std::uint64_t offset) {
  const std::uint64_t cluster_bytes = volume_->geometry().bytes_per_cluster;
  const std::uint64_t wanted = offset / cluster_bytes;
  if (wanted < index_) {
    index_ = 0;
    cluster_ = first_cluster_;
  }
  while (index_ < wanted) {
    std::uint32_t next;
    if (!volume_->fat_entry(cluster_, next) || !volume_->in_range(next)) return false;
    cluster_ = next;
    ++index_;
  }
  return volume_->in_range(cluster_);
}

long FatFile::read_at(std::uint64_t offset, void* buffer, std::size_t count) {
  if (!readable()) return -1;
  if (offset >= size_ || count == 0) return 0;
  if (count > size_ - offset) count = static_cast<std::size_t>(size_ - offset);
  if (count > static_cast<std::size_t>(INT32_MAX)) count = INT32_MAX;
  const std::uint64_t cluster_bytes = volume_->geometry().bytes_per_cluster;
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    if (!reach(offset)) return -1;
    // One read for the run of clusters that lie one after the other.
    const std::uint64_t start = volume_->cluster_offset(cluster_) + offset % cluster_bytes;
    std::uint64_t run = cluster_bytes - offset % cluster_bytes;
    while (run < count - done) {
      std::uint32_t next;
      if (!volume_->fat_entry(cluster_, next) || next != cluster_ + 1 || !volume_->in_range(next)) break;
      cluster_ = next;
      ++index_;
      run += cluster_bytes;
    }
    if (run > count - done) run = count - done;
    if (!volume_->image().read_at(start, out + done, static_cast<std::size_t>(run))) return -1;
    done += static_cast<std::size_t>(run);
    offset += run;
  }
  return static_cast<long>(done);
}

long FatFile::read(void* buffer, std::size_t count) {
  const long n = read_at(position_, buffer, count);
  if (n > 0) position_ += static_cast<std::uint64_t>(n);
  return n;
}

}  // namespace dosinst
