/*
 * Keeps a floppy's sectors in one flat byte array with a readable flag for each. lay_out_tracks()
 * first finds the sector size and the range of cylinders, heads and sector numbers, then creates
 * the image and copies each readable sector to the place index_of() gives. Sectors start zeroed
 * and unreadable; put() and fill() set the flag that read_at() checks before copying.
 */
#include "platform/images/sector_image.h"

#include <algorithm>
#include <cstring>

namespace dosinst {

SectorImage::SectorImage(std::uint32_t sector_size, std::uint32_t cylinders, std::uint32_t heads,
                         std::uint32_t sectors_per_track)
    : sector_size_(sector_size),
      cylinders_(cylinders),
      heads_(heads),
      sectors_per_track_(sectors_per_track),
      bytes_(std::size_t{sector_size} * cylinders * heads * sectors_per_track, 0),
      readable_(std::size_t{cylinders} * heads * sectors_per_track, false) {}

bool SectorImage::read_at(std::uint64_t offset, void* buffer, std::size_t count) {
  // Comparing with the bytes left, rather than adding offset and count, keeps a huge count from
  // wrapping around the check.
  if (offset > bytes_.size() || count > bytes_.size() - offset) return false;
  // An empty range has no last sector, and a default-constructed image has a sector size of 0,
  // which must not reach the division.
  if (count == 0) return true;
  const std::uint64_t first = offset / sector_size_;
  // With 512-byte sectors, 100 bytes at offset 1000 touch sectors 1 and 2. One unreadable sector
  // fails the read before `buffer` is written.
  const std::uint64_t last = (offset + count - 1) / sector_size_;
  for (std::uint64_t s = first; s <= last; ++s)
    if (!readable_[s]) return false;
  std::memcpy(buffer, bytes_.data() + offset, count);
  return true;
}

std::size_t SectorImage::unreadable_count() const {
  return static_cast<std::size_t>(std::count(readable_.begin(), readable_.end(), false));
}

bool SectorImage::index_of(std::uint32_t cylinder, std::uint32_t head, std::uint32_t index,
                           std::size_t& out) const {
  if (cylinder >= cylinders_ || head >= heads_ || index >= sectors_per_track_) return false;
  // With 2 heads and 18 sectors a track, cylinder 1, head 1, index 0 is sector (1 * 2 + 1) * 18 =
  // 54.
  out = (std::size_t{cylinder} * heads_ + head) * sectors_per_track_ + index;
  return true;
}

void SectorImage::put(std::size_t sector, const std::uint8_t* data) {
  std::memcpy(bytes_.data() + sector * sector_size_, data, sector_size_);
  readable_[sector] = true;
}

void SectorImage::fill(std::size_t sector, std::uint8_t value) {
  std::memset(bytes_.data() + sector * sector_size_, value, sector_size_);
  readable_[sector] = true;
}

bool lay_out_tracks(const std::vector<Track>& tracks, SectorImage& out, std::string& error) {
  const Track* first = nullptr;
  for (const Track& t : tracks)
    if (!t.sectors.empty()) {
      first = &t;
      break;
    }
  if (first == nullptr) {
    error = "the image holds no sectors";
    return false;
  }
  const std::uint32_t size = first->sector_size;
  std::uint32_t cylinders = 0, heads = 0, lowest = ~0u, highest = 0;
  for (const Track& t : tracks) {
    // The placing loop below skips the same sizes, so no number placed there is under `lowest`.
    if (t.sector_size != size || t.sectors.empty()) continue;
    cylinders = std::max(cylinders, t.cylinder + 1);
    heads = std::max(heads, t.head + 1);
    for (const TrackSector& s : t.sectors) {
      lowest = std::min(lowest, s.number);
      highest = std::max(highest, s.number);
    }
  }
  const std::uint32_t per_track = highest - lowest + 1;
  if (std::uint64_t{size} * cylinders * heads * per_track > SECTOR_IMAGE_MAX_BYTES) {
    error = "the image is larger than any floppy (" + std::to_string(cylinders) + " cylinders, " +
            std::to_string(heads) + " heads, sectors " + std::to_string(lowest) + " to " +
            std::to_string(highest) + " of " + std::to_string(size) + " bytes)";
    return false;
  }
  out = SectorImage(size, cylinders, heads, per_track);
  std::vector<bool> placed(out.sector_count(), false);
  for (const Track& t : tracks) {
    if (t.sector_size != size) continue;
    for (const TrackSector& s : t.sectors) {
      std::size_t index = 0;
      if (!out.index_of(t.cylinder, t.head, s.number - lowest, index) || placed[index]) continue;
      // The first sector of a number claims its place even when unreadable, so a later readable
      // duplicate is not used. The readable flags alone could not tell a claimed place from a gap.
      placed[index] = true;
      if (s.readable) out.put(index, s.data.data());
    }
  }
  return true;
}

}  // namespace dosinst
