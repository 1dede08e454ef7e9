// TeleDisk (.TD0) images: a 12-byte header ("TD", or "td" when the rest is
// compressed, see lzss_huffman.h), an optional comment block, then tracks,
// each a header and its sectors, each sector a header and, when stored, its
// data: raw, a repeated 2-byte pattern, or run-length blocks. The header, the
// comment, the track headers and the sector data carry CRCs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/images/sector_image.h"

namespace dosinst {

// Whether `data` begins with a TeleDisk header ("TD" or "td" and its CRC).
bool looks_like_td0(const std::uint8_t* data, std::size_t size);

// TeleDisk's CRC-16 (polynomial 0xA097, starting from 0).
std::uint16_t teledisk_crc(const std::uint8_t* data, std::size_t size, std::uint16_t crc = 0);

// Decodes the image into `out`. Sectors stored without data (skipped as
// unused, or an ID field without data) or read with a CRC error, and sectors
// missing from their track, are unreadable; deleted-data sectors read as
// stored. False with `error` saying what and where when a header, a CRC or a
// data block does not fit, or a compressed image does not decode.
bool read_td0(const std::uint8_t* data, std::size_t size, SectorImage& out, std::string& error);

}  // namespace dosinst
