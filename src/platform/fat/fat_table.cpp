/*
 * Keeps one FAT in memory, changes its entries there and writes the changed sectors to all copies
 * on request. load comes first, since it sets the geometry, sizes the buffers and counts the free
 * clusters. After that set is the one place that changes entries, keeping the free count right and
 * marking sectors dirty; flush writes those sectors and mark_differing adds the ones where another
 * copy disagrees.
 */
#include "platform/fat/fat_table.h"

#include <algorithm>

namespace dosinst {

bool FatTable::load(ImageSource& image, const FatGeometry& geometry, std::string& error) {
  geometry_ = geometry;
  bytes_.assign(geometry.fat_bytes, 0);
  dirty_.assign(geometry.fat_bytes / geometry.bytes_per_sector, false);
  // The copies lie one after another: with the first at 512 and 4608 bytes each, copy 1 starts at
  // 5120.
  const std::uint64_t at = geometry.fat_offset + std::uint64_t{geometry.active_fat} * geometry.fat_bytes;
  if (!image.read_at(at, bytes_.data(), bytes_.size())) {
    error = "the FAT cannot be read";
    return false;
  }
  switch (geometry.width) {
    case FatWidth::fat12: end_mark_ = 0xFFF; break;
    case FatWidth::fat16: end_mark_ = 0xFFFF; break;
    case FatWidth::fat32: end_mark_ = 0x0FFFFFFF; break;
  }
  free_ = 0;
  // Entries 0 and 1 belong to no data cluster, so the count runs from 2 to cluster_count + 1.
  for (std::uint32_t c = 2; c < geometry.cluster_count + 2; ++c)
    if (get(c) == 0) ++free_;
  return true;
}

std::uint32_t FatTable::get(std::uint32_t cluster) const {
  const std::uint8_t* b = bytes_.data();
  switch (geometry_.width) {
    case FatWidth::fat32: {
      const std::uint8_t* p = b + std::size_t{cluster} * 4;
      return (p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24)) & 0x0FFFFFFF;
    }
    case FatWidth::fat16: return b[std::size_t{cluster} * 2] | (b[std::size_t{cluster} * 2 + 1] << 8);
    case FatWidth::fat12: break;
  }
  // An entry takes one and a half bytes. Clusters 2 and 3 start at bytes 3 and 4; if bytes 3 to 5
  // are 34 12 AB, the pairs are 0x1234 and 0xAB12, which give 0x234 and 0xAB1.
  const std::size_t at = cluster + cluster / 2;
  const std::uint32_t pair = b[at] | (b[at + 1] << 8);
  return (cluster & 1) != 0 ? pair >> 4 : pair & 0x0FFF;
}

void FatTable::mark(std::uint64_t byte) { dirty_[byte / geometry_.bytes_per_sector] = true; }

void FatTable::set(std::uint32_t cluster, std::uint32_t value) {
  // Read before the bytes change: only a move between zero and nonzero alters the free count.
  const std::uint32_t old = get(cluster);
  if (cluster >= 2) {
    if (old == 0 && value != 0) --free_;
    if (old != 0 && value == 0) ++free_;
  }
  std::uint8_t* b = bytes_.data();
  switch (geometry_.width) {
    case FatWidth::fat32: {
      std::uint8_t* p = b + std::size_t{cluster} * 4;
      const std::uint32_t kept = static_cast<std::uint32_t>(p[3] & 0xF0) << 24;
      const std::uint32_t v = kept | (value & 0x0FFFFFFF);
      for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
      mark(std::uint64_t{cluster} * 4);
      return;
    }
    case FatWidth::fat16:
      b[std::size_t{cluster} * 2] = static_cast<std::uint8_t>(value);
      b[std::size_t{cluster} * 2 + 1] = static_cast<std::uint8_t>(value >> 8);
      mark(std::uint64_t{cluster} * 2);
      return;
    case FatWidth::fat12: break;
  }
  const std::size_t at = cluster + cluster / 2;
  // The byte shared with the neighbouring entry keeps that entry's four bits. Setting cluster 3 to
  // 0xABC puts 0xC in the high half of byte 4 and 0xAB in byte 5.
  if ((cluster & 1) != 0) {
    b[at] = static_cast<std::uint8_t>((b[at] & 0x0F) | (value << 4));
    b[at + 1] = static_cast<std::uint8_t>(value >> 4);
  } else {
    b[at] = static_cast<std::uint8_t>(value);
    b[at + 1] = static_cast<std::uint8_t>((b[at + 1] & 0xF0) | ((value >> 8) & 0x0F));
  }
  mark(at);
  mark(at + 1);  // an entry may cross into the next sector
}

std::uint32_t FatTable::find_free() {
  if (free_ == 0) return 0;
  const std::uint32_t last = geometry_.cluster_count + 1;
  // A hint from outside may be any number, so one beyond the data clusters restarts the search at
  // 2.
  if (next_ < 2 || next_ > last) next_ = 2;
  for (std::uint32_t n = 0, c = next_; n < geometry_.cluster_count; ++n, c = c == last ? 2 : c + 1) {
    if (get(c) == 0) {
      // The next search starts past this cluster, so a second call before set() gives another one
      // if there is another.
      next_ = c == last ? 2 : c + 1;
      return c;
    }
  }
  return 0;
}

bool FatTable::mark_differing(ImageSource& image) {
  const std::uint32_t bps = geometry_.bytes_per_sector;
  constexpr std::size_t PIECE = 64;  // sectors read at a time
  std::vector<std::uint8_t> copy(PIECE * bps);
  for (std::uint32_t k = 0; k < geometry_.fat_count; ++k) {
    if (k == geometry_.active_fat) continue;
    const std::uint64_t base = geometry_.fat_offset + std::uint64_t{k} * geometry_.fat_bytes;
    for (std::size_t s = 0; s < dirty_.size(); s += PIECE) {
      const std::size_t n = std::min(PIECE, dirty_.size() - s);
      if (!image.read_at(base + std::uint64_t{s} * bps, copy.data(), n * bps)) return false;
      for (std::size_t i = 0; i < n; ++i) {
        const auto mine = bytes_.begin() + static_cast<std::ptrdiff_t>((s + i) * bps);
        const auto theirs = copy.begin() + static_cast<std::ptrdiff_t>(i * bps);
        // Flags are only added here, so changes not yet flushed stay marked.
        if (!std::equal(theirs, theirs + bps, mine)) dirty_[s + i] = true;
      }
    }
  }
  return true;
}

bool FatTable::dirty() const {
  for (const bool d : dirty_)
    if (d) return true;
  return false;
}

bool FatTable::flush(BlockDevice& device) {
  const std::uint32_t bps = geometry_.bytes_per_sector;
  // The copy that is read goes first: a stop between copies leaves it the newer.
  for (std::uint32_t n = 0; n < geometry_.fat_count; ++n) {
    // The copy in use comes first and the others follow in order: with copy 1 active out of 3, the
    // order is 1, 0, 2.
    const std::uint32_t k = n == 0 ? geometry_.active_fat : (n <= geometry_.active_fat ? n - 1 : n);
    const std::uint64_t base = geometry_.fat_offset + std::uint64_t{k} * geometry_.fat_bytes;
    for (std::size_t s = 0; s < dirty_.size();) {
      if (!dirty_[s]) {
        ++s;
        continue;
      }
      // Neighbouring dirty sectors go out in one write.
      std::size_t e = s;
      while (e < dirty_.size() && dirty_[e]) ++e;
      if (!device.write_at(base + std::uint64_t{s} * bps, bytes_.data() + s * bps, (e - s) * bps))
        return false;
      s = e;
    }
  }
  // Cleared only once every copy is written; after a failure the flags remain, and the next flush
  // writes all those sectors again to each copy.
  dirty_.assign(dirty_.size(), false);
  return true;
}

}  // namespace dosinst
