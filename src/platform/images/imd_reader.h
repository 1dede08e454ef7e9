// ImageDisk (.IMD) images: an ASCII header ending in 0x1A, then one record a
// track (mode, cylinder, head and map flags, sector count, size code, the
// sector numbering map, the optional cylinder and head maps, the optional
// table of sector sizes) followed by one data record a sector.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/images/sector_image.h"

namespace dosinst {

// Whether `data` begins as an ImageDisk image does ("IMD ").
bool looks_like_imd(const std::uint8_t* data, std::size_t size);

// Decodes the image into `out`. Sectors stored as unavailable (record 0) or
// read with a data error (records 5 to 8) and sectors missing from their
// track are unreadable; deleted-data sectors (3, 4) read as stored. False
// with `error` saying what and where when a record is cut short or out of
// range.
bool read_imd(const std::uint8_t* data, std::size_t size, SectorImage& out, std::string& error);

}  // namespace dosinst
