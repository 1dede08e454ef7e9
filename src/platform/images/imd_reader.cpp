/*
 * Decodes an ImageDisk file in one forward pass: the text header up to its 0x1A, then track
 * records until the bytes run out. Each record is a five-byte head, its sector maps and its
 * sectors, all taken through a Cursor that refuses to pass the end. The tracks are collected first
 * and given to lay_out_tracks, which fills `out`, only when every record has parsed; a bad record
 * ends the reading with a message that says where.
 */
#include "platform/images/imd_reader.h"

#include <cstring>
#include <vector>

namespace dosinst {

namespace {

constexpr std::uint8_t IMD_CYLINDER_MAP = 0x80;
constexpr std::uint8_t IMD_HEAD_MAP = 0x40;
constexpr std::uint8_t IMD_VARIABLE_SIZES = 0xFF;

// The bytes after the header, read with bounds.
struct Cursor {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at;
  bool take(std::size_t count, const std::uint8_t*& out) {
    // `at` never passes `size`, so the subtraction cannot wrap, whereas at + count could. On
    // failure the cursor stays where it was.
    if (count > size - at) return false;
    out = data + at;
    at += count;
    return true;
  }
};

// `track` counts from 0 and is shown from 1; cylinder and head are shown as the file gives them.
std::string where(std::size_t track, std::uint32_t cylinder, std::uint32_t head) {
  return "track record " + std::to_string(track + 1) + " (cylinder " + std::to_string(cylinder) + ", head " +
         std::to_string(head) + ")";
}

}  // namespace

bool looks_like_imd(const std::uint8_t* data, std::size_t size) {
  return size >= 4 && std::memcmp(data, "IMD ", 4) == 0;
}

bool read_imd(const std::uint8_t* data, std::size_t size, SectorImage& out, std::string& error) {
  if (!looks_like_imd(data, size)) {
    error = "not an ImageDisk image";
    return false;
  }
  const void* end_of_text = std::memchr(data, 0x1A, size);
  if (end_of_text == nullptr) {
    error = "the ImageDisk header does not end (no 0x1A)";
    return false;
  }
  // The + 1 steps over the 0x1A itself, to the first track record.
  Cursor in{data, size, static_cast<std::size_t>(static_cast<const std::uint8_t*>(end_of_text) - data) + 1};
  std::vector<Track> tracks;
  std::uint64_t decoded = 0;
  while (in.at < in.size) {
    const std::size_t record = tracks.size();
    const std::uint8_t* h = nullptr;
    if (!in.take(5, h)) {
      error = "track record " + std::to_string(record + 1) + " is cut short";
      return false;
    }
    const std::uint8_t mode = h[0], cylinder = h[1], head_flags = h[2], count = h[3], size_code = h[4];
    // The two top bits are the map flags and must be masked off: 0x81 is head 1 with a cylinder
    // map.
    const std::uint32_t head = head_flags & 0x3F;
    const std::string at = where(record, cylinder, head);
    if (mode > 5 || head > 1 || (size_code > 6 && size_code != IMD_VARIABLE_SIZES)) {
      error = at + ": mode " + std::to_string(mode) + ", head " + std::to_string(head) + " or size code " +
              std::to_string(size_code) + " out of range";
      return false;
    }
    // The maps lie one after another in this order, so each has to be taken even if unused: the
    // cylinder and head maps are only stepped over, to reach the sizes and sectors behind them.
    const std::uint8_t *numbers = nullptr, *skipped = nullptr, *sizes = nullptr;
    if (!in.take(count, numbers) || ((head_flags & IMD_CYLINDER_MAP) && !in.take(count, skipped)) ||
        ((head_flags & IMD_HEAD_MAP) && !in.take(count, skipped)) ||
        (size_code == IMD_VARIABLE_SIZES && !in.take(std::size_t{count} * 2, sizes))) {
      error = at + ": its sector maps are cut short";
      return false;
    }
    Track track;
    track.cylinder = cylinder;
    track.head = head;
    for (std::size_t i = 0; i < count; ++i) {
      // Code 2 gives 128 << 2 = 512 bytes, code 6 gives 8192. For IMD_VARIABLE_SIZES the value is
      // replaced from the table below.
      std::uint32_t bytes = 128u << (size_code & 7);
      if (sizes != nullptr) {
        bytes = sizes[2 * i] | (std::uint32_t{sizes[2 * i + 1]} << 8);
        if (bytes == 0 || bytes > 8192 || (bytes & (bytes - 1)) != 0) {
          error = at + ": sector size " + std::to_string(bytes) + " out of range";
          return false;
        }
      }
      // The first sector sets the size for the track. A later one of another size is still read
      // past, but marked unreadable.
      if (i == 0) track.sector_size = bytes;
      const std::uint8_t* kind = nullptr;
      if (!in.take(1, kind)) {
        error = at + ": sector " + std::to_string(numbers[i]) + " is cut short";
        return false;
      }
      if (*kind > 8) {
        error = at + ": sector " + std::to_string(numbers[i]) + " has record type " + std::to_string(*kind);
        return false;
      }
      TrackSector sector;
      sector.number = numbers[i];
      // Type 0 has no bytes after it, so the sector is recorded by number alone.
      if (*kind != 0) {
        // Even types store a single byte that fills the sector, odd types the sector in full: for
        // 512 bytes, type 2 takes 1 byte and type 1 takes 512.
        const bool compressed = (*kind % 2) == 0;
        const std::uint8_t* stored = nullptr;
        if (!in.take(compressed ? 1 : bytes, stored)) {
          error = at + ": sector " + std::to_string(numbers[i]) + " is cut short";
          return false;
        }
        // Counts decoded bytes, not stored ones, since one stored byte can stand for 8192.
        // Checking before the data is assigned keeps a small file from growing past the limit in
        // memory.
        decoded += bytes;
        if (decoded > SECTOR_IMAGE_MAX_BYTES) {
          error = "the image decodes to more than any floppy holds";
          return false;
        }
        // Types 5 to 8 were read with a data error: their bytes are not the disk's.
        sector.readable = *kind < 5 && bytes == track.sector_size;
        if (sector.readable) {
          if (compressed) sector.data.assign(bytes, *stored);
          else sector.data.assign(stored, stored + bytes);
        }
      }
      track.sectors.push_back(std::move(sector));
    }
    tracks.push_back(std::move(track));
  }
  return lay_out_tracks(tracks, out, error);
}

}  // namespace dosinst
