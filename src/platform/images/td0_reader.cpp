/*
 * Reads a TeleDisk image front to back and hands its tracks to lay_out_tracks(). read_td0() checks
 * the header, then takes the comment, track headers, sector headers and data blocks in order
 * through one Cursor, which serves either the file's bytes or those LzhufDecoder produces on
 * demand. expand() turns each stored block into a full sector, and teledisk_crc() checks the
 * pieces. The first structural error or CRC mismatch ends the read with a message naming the
 * place.
 */
#include "platform/images/td0_reader.h"

#include <cstring>
#include <memory>
#include <vector>

#include "platform/images/lzss_huffman.h"

namespace dosinst {

namespace {

constexpr std::size_t HEADER_BYTES = 12;
constexpr std::size_t COMMENT_HEADER_BYTES = 10;
constexpr std::uint8_t STEPPING_COMMENT = 0x80;
constexpr std::uint8_t END_OF_TRACKS = 0xFF;
constexpr std::uint8_t SECTOR_CRC_ERROR = 0x02;
constexpr std::uint8_t SECTOR_NO_DATA = 0x30;  // skipped as unused, or an ID field without data
constexpr unsigned FIRST_LZHUF_VERSION = 20;   // before 2.0 "td" meant another compression
// Every sector decodes to at most 8 KiB and the whole image to a floppy's
// size, so a compressed image holds little more.
constexpr std::size_t DECODED_LIMIT = 2 * SECTOR_IMAGE_MAX_BYTES;

// Multi-byte values are stored low byte first: 0x34, 0x12 is 0x1234.
unsigned word(const std::uint8_t* p) { return p[0] | (unsigned{p[1]} << 8); }

// The bytes after the header: the file's own, or those decoded from it on
// demand, into a buffer that never moves (so pointers taken stay valid).
struct Cursor {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  LzhufDecoder* decoder = nullptr;
  std::vector<std::uint8_t>* decoded = nullptr;
  // `at` never passes `size`, so size - at cannot wrap. A compressed image is decoded just far
  // enough for this request; the request is refused beyond the reserved capacity, because growing
  // `decoded` would move the bytes that earlier pointers refer to. On failure `at` stays where it
  // was.
  bool take(std::size_t count, const std::uint8_t*& out) {
    if (decoder != nullptr && count > size - at) {
      const std::size_t want = at + count;
      if (want > decoded->capacity()) return false;  // more than a floppy's image: it does not decode
      decoder->decode_to(*decoded, want);
      data = decoded->data();
      size = decoded->size();
    }
    if (count > size - at) return false;
    out = data + at;
    at += count;
    return true;
  }
};

// Expands one stored data block (method byte first) into `sector`, which
// has the sector's size; false when it does not fill the sector exactly.
bool expand(const std::uint8_t* block, std::size_t size, std::vector<std::uint8_t>& sector,
            std::string& why) {
  if (size == 0) {
    why = "an empty data block";
    return false;
  }
  const std::uint8_t method = block[0];
  const std::uint8_t* p = block + 1;
  const std::uint8_t* end = block + size;
  std::size_t at = 0;
  const std::size_t want = sector.size();
  // Refuses a piece that does not fit whole; `at` therefore never exceeds `want`, and the
  // subtraction cannot wrap.
  auto put = [&](const std::uint8_t* bytes, std::size_t n) {
    if (n > want - at) return false;
    std::memcpy(sector.data() + at, bytes, n);
    at += n;
    return true;
  };
  switch (method) {
    case 0:
      if (static_cast<std::size_t>(end - p) != want) {
        why = "a raw block of " + std::to_string(end - p) + " bytes";
        return false;
      }
      put(p, want);
      return true;
    case 1:  // records of a 16-bit count and a 2-byte pattern
      while (p < end) {
        // One to three bytes left over are no record; leaving the loop with p short of `end` makes
        // the check at the bottom fail.
        if (end - p < 4) break;
        const unsigned count = word(p);
        // A count of 256 fills a 512-byte sector.
        for (unsigned i = 0; i < count; ++i)
          if (!put(p + 2, 2)) {
            why = "a pattern that runs past the sector";
            return false;
          }
        p += 4;
      }
      break;
    case 2:  // blocks: 0, a length and literal bytes; or n, a count and a pattern of 2^n bytes
      while (p < end) {
        if (end - p < 2) break;
        const unsigned kind = p[0], n = p[1];
        p += 2;
        if (kind == 0) {
          if (static_cast<std::size_t>(end - p) < n || !put(p, n)) {
            why = "a literal block that runs past the data";
            return false;
          }
          p += n;
        } else {
          // 2^13 is 8192 bytes, the largest sector that read_td0() accepts (size code 6), so a
          // longer pattern could not fit.
          if (kind > 13) {
            why = "a run of a pattern of 2^" + std::to_string(kind) + " bytes";
            return false;
          }
          const std::size_t length = std::size_t{1} << kind;
          if (static_cast<std::size_t>(end - p) < length) break;
          for (unsigned i = 0; i < n; ++i)
            if (!put(p, length)) {
              why = "a run that runs past the sector";
              return false;
            }
          p += length;
        }
      }
      break;
    default: why = "encoding " + std::to_string(method); return false;
  }
  // Both conditions matter: the block must be used up and the sector filled, or leftover input or
  // a partly written sector would pass.
  if (p != end || at != want) {
    why = "a data block that decodes to " + std::to_string(at) + " of " + std::to_string(want) + " bytes";
    return false;
  }
  return true;
}

}  // namespace

// Works from the highest bit down with no final inversion, so passing an earlier result as `crc`
// continues it over the next piece. The single byte 0x01 shifts up to 0x8000 and then gives
// 0xA097.
std::uint16_t teledisk_crc(const std::uint8_t* data, std::size_t size, std::uint16_t crc) {
  for (std::size_t i = 0; i < size; ++i) {
    crc = static_cast<std::uint16_t>(crc ^ (data[i] << 8));
    for (int b = 0; b < 8; ++b)
      crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0xA097 : crc << 1);
  }
  return crc;
}

bool looks_like_td0(const std::uint8_t* data, std::size_t size) {
  // The size test comes first because the others read up to byte 11. The CRC covers the first 10
  // bytes, and the last two hold it.
  return size >= HEADER_BYTES && (std::memcmp(data, "TD", 2) == 0 || std::memcmp(data, "td", 2) == 0) &&
         teledisk_crc(data, 10) == word(data + 10);
}

bool read_td0(const std::uint8_t* data, std::size_t size, SectorImage& out, std::string& error) {
  if (size < HEADER_BYTES || (std::memcmp(data, "TD", 2) != 0 && std::memcmp(data, "td", 2) != 0)) {
    error = "not a TeleDisk image";
    return false;
  }
  if (teledisk_crc(data, 10) != word(data + 10)) {
    error = "the TeleDisk header fails its CRC";
    return false;
  }
  const bool compressed = data[0] == 't';
  const unsigned version = data[4];
  Cursor in{data + HEADER_BYTES, size - HEADER_BYTES};
  std::unique_ptr<LzhufDecoder> decoder;
  std::vector<std::uint8_t> decoded;
  if (compressed) {
    if (version < FIRST_LZHUF_VERSION) {
      // The version byte counts tenths: 15 is reported as 1.5.
      error = "TeleDisk " + std::to_string(version / 10) + "." + std::to_string(version % 10) +
              " compression is not supported";
      return false;
    }
    decoder = std::make_unique<LzhufDecoder>(in.data, in.size);
    // Reserved before the cursor takes its pointer, and never grown afterwards; Cursor::take()
    // uses this capacity as its limit.
    decoded.reserve(DECODED_LIMIT);
    in = Cursor{decoded.data(), 0, 0, decoder.get(), &decoded};
  }
  // Wrong bits in a compressed stream still decode to some bytes, so the damage shows up only as a
  // later check that fails; the messages therefore mention it.
  const char* const damaged = compressed ? " (the compressed data does not decode)" : "";
  if (data[7] & STEPPING_COMMENT) {
    const std::uint8_t *h = nullptr, *text = nullptr;
    if (!in.take(COMMENT_HEADER_BYTES, h) || !in.take(word(h + 2), text)) {
      error = std::string("the comment block is cut short") + damaged;
      return false;
    }
    // The stored CRC is the first word of the comment header, so the sum starts behind it and runs
    // on through the text.
    if (teledisk_crc(text, word(h + 2), teledisk_crc(h + 2, 8)) != word(h)) {
      error = std::string("the comment block fails its CRC") + damaged;
      return false;
    }
  }
  std::vector<Track> tracks;
  std::uint64_t total = 0;
  for (;;) {
    const std::size_t record = tracks.size() + 1;
    const std::uint8_t* h = nullptr;
    // The end marker may be the last byte of the data, so one byte is taken alone before a whole
    // 4-byte header is asked for.
    if (!in.take(1, h)) {
      error = "track " + std::to_string(record) + " is cut short (no end of tracks)" + damaged;
      return false;
    }
    if (h[0] == END_OF_TRACKS) break;
    // Steps back so that the header is taken whole, its sector count included.
    --in.at;
    if (!in.take(4, h)) {
      error = "track " + std::to_string(record) + " is cut short" + damaged;
      return false;
    }
    const std::string at = "track " + std::to_string(record) + " (cylinder " + std::to_string(h[1]) +
                           ", head " + std::to_string(h[2] & 0x7F) + ")";
    // Only the low byte of the CRC is stored, here over the three bytes before it.
    if ((teledisk_crc(h, 3) & 0xFF) != h[3]) {
      error = at + ": its header fails its CRC" + damaged;
      return false;
    }
    Track track;
    track.cylinder = h[1];
    track.head = h[2] & 0x7F;  // bit 7: recorded in single density
    if (track.head > 1) {
      error = at + ": head out of range" + damaged;
      return false;
    }
    // `h` is still read after further takes, which works because the cursor's bytes never move.
    for (unsigned i = 0; i < h[0]; ++i) {
      const std::uint8_t* s = nullptr;
      if (!in.take(6, s)) {
        error = at + ": sector header " + std::to_string(i + 1) + " is cut short" + damaged;
        return false;
      }
      const std::string sector_at = at + ", sector " + std::to_string(s[2]);
      if (s[3] > 6) {
        error = sector_at + ": size code " + std::to_string(s[3]) + " out of range" + damaged;
        return false;
      }
      const std::uint32_t bytes = 128u << s[3];
      // The first sector sets the track's size; lay_out_tracks() compares tracks by it.
      if (i == 0) track.sector_size = bytes;
      TrackSector sector;
      sector.number = s[2];
      // Either of the two bits means that no length and no block follow the sector header, so
      // reading on would misplace the cursor.
      if ((s[4] & SECTOR_NO_DATA) == 0) {
        const std::uint8_t *length = nullptr, *block = nullptr;
        // The stored length includes the method byte that expand() reads first.
        if (!in.take(2, length) || !in.take(word(length), block)) {
          error = sector_at + ": its data is cut short" + damaged;
          return false;
        }
        // Counted before the buffer is allocated, and for repeated sectors too, so small blocks
        // that expand to large sectors cannot use memory without bound.
        total += bytes;
        if (total > SECTOR_IMAGE_MAX_BYTES) {
          error = "the image decodes to more than any floppy holds";
          return false;
        }
        sector.data.resize(bytes);
        std::string why;
        if (!expand(block, word(length), sector.data, why)) {
          error = sector_at + ": " + why + damaged;
          return false;
        }
        // The CRC covers the expanded bytes, not the stored block. A mismatch refuses the whole
        // image, even for a sector flagged with SECTOR_CRC_ERROR, while the flag alone only makes
        // that sector unreadable.
        if ((teledisk_crc(sector.data.data(), bytes) & 0xFF) != s[5]) {
          error = sector_at + ": its data fails its CRC" + damaged;
          return false;
        }
        // A sector of another size than the track's first one would not fit its slot in the
        // layout, so it counts as unreadable.
        sector.readable = (s[4] & SECTOR_CRC_ERROR) == 0 && bytes == track.sector_size;
        if (!sector.readable) sector.data.clear();
      }
      // Sectors without data are added as well: their numbers still count towards the geometry and
      // claim their places.
      track.sectors.push_back(std::move(sector));
    }
    tracks.push_back(std::move(track));
  }
  return lay_out_tracks(tracks, out, error);
}

}  // namespace dosinst
