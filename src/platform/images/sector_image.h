// A floppy's sectors laid out as a raw image (cylinder, head, sector, in the
// order of the sector numbers), decoded from an image format that stores
// them track by track. A sector the format marks as unreadable (no data, a
// data error, missing from its track) is kept as such: a read that touches it
// fails, so a file over it fails to read instead of reading made-up bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/fat/image_source.h"

namespace dosinst {

// The largest decoded image: a 2.88M floppy with room for extra tracks.
constexpr std::uint64_t SECTOR_IMAGE_MAX_BYTES = 4 * 1024 * 1024;

class SectorImage : public ImageSource {
 public:
  SectorImage() = default;
  SectorImage(std::uint32_t sector_size, std::uint32_t cylinders, std::uint32_t heads,
              std::uint32_t sectors_per_track);

  std::uint64_t size() const override { return bytes_.size(); }
  // Fails when the range leaves the image or touches an unreadable sector.
  bool read_at(std::uint64_t offset, void* buffer, std::size_t count) override;

  std::uint32_t sector_size() const { return sector_size_; }
  std::uint32_t cylinders() const { return cylinders_; }
  std::uint32_t heads() const { return heads_; }
  std::uint32_t sectors_per_track() const { return sectors_per_track_; }
  std::size_t sector_count() const { return readable_.size(); }
  std::size_t unreadable_count() const;
  bool readable(std::size_t sector) const { return sector < readable_.size() && readable_[sector]; }

  // The bytes as laid out; unreadable sectors hold zeros.
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

  // The index of sector `index` (0-based, in sector-number order) of
  // cylinder `cylinder`, head `head`; false when out of the geometry.
  bool index_of(std::uint32_t cylinder, std::uint32_t head, std::uint32_t index, std::size_t& out) const;
  // Stores the data of sector `sector` (sector_size() bytes) and marks it readable.
  void put(std::size_t sector, const std::uint8_t* data);
  // Fills sector `sector` with `value` and marks it readable.
  void fill(std::size_t sector, std::uint8_t value);

 private:
  std::uint32_t sector_size_ = 0;
  std::uint32_t cylinders_ = 0;
  std::uint32_t heads_ = 0;
  std::uint32_t sectors_per_track_ = 0;
  std::vector<std::uint8_t> bytes_;
  std::vector<bool> readable_;
};

// One sector of a track as an image format describes it, before the layout.
struct TrackSector {
  std::uint32_t number = 0;        // the sector number of its ID field
  bool readable = false;           // data stored and read without error
  std::vector<std::uint8_t> data;  // sector_size bytes when readable
};

struct Track {
  std::uint32_t cylinder = 0;
  std::uint32_t head = 0;
  std::uint32_t sector_size = 0;
  std::vector<TrackSector> sectors;
};

// Lays the tracks out as a raw image. The sector size is that of the first
// track; tracks of another size are left out (a protection track beside a
// DOS volume), and so are sectors numbered twice (the first is kept).
// Sectors are placed by number, from the lowest number of the image.
// False with `error` when no track holds sectors or the layout is too big.
bool lay_out_tracks(const std::vector<Track>& tracks, SectorImage& out, std::string& error);

}  // namespace dosinst
