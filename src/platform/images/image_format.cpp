/*
 * Tells a file's format by testing signatures and boot sector fields in a fixed order, where the
 * first match wins. open_disk_image builds on that answer: raw bytes are wrapped as they are,
 * ImageDisk and TeleDisk bytes are decoded into a SectorImage, and other formats are refused with
 * their name in the message. The tests work on whatever bytes they are given, so each checks its
 * bounds before it reads.
 */
#include "platform/images/image_format.h"

#include <cstring>

#include "platform/images/imd_reader.h"
#include "platform/images/sector_image.h"
#include "platform/images/td0_reader.h"

namespace dosinst {

// No two entries have the same byte size, so a size names at most one format: 80 * 2 * 18 * 512 is
// 1474560, the 1.44M floppy.
const FloppyFormat FLOPPY_FORMATS[10] = {
    {"160K", 40, 1, 8},         {"180K", 40, 1, 9},         {"320K", 40, 2, 8},   {"360K", 40, 2, 9},
    {"720K", 80, 2, 9},         {"1.2M", 80, 2, 15},        {"1.44M", 80, 2, 18}, {"2.88M", 80, 2, 36},
    {"1.68M (DMF)", 80, 2, 21}, {"1.72M (DMF)", 82, 2, 21},
};

const FloppyFormat* floppy_format_of_size(std::uint64_t bytes) {
  for (const FloppyFormat& f : FLOPPY_FORMATS)
    if (f.bytes() == bytes) return &f;
  return nullptr;
}

namespace {

// Testing offset <= size first keeps size - offset from wrapping below zero. The length is passed
// in because a signature may contain zero bytes.
bool at(const std::uint8_t* head, std::size_t size, std::size_t offset, const char* magic, std::size_t n) {
  return offset <= size && n <= size - offset && std::memcmp(head + offset, magic, n) == 0;
}

// Archives whose signature opens the file: no boot sector begins so.
bool is_archive_by_start(const std::uint8_t* h, std::size_t n) {
  return at(h, n, 0, "PK\x03\x04", 4) || at(h, n, 0, "PK\x05\x06", 4) ||
         at(h, n, 0, "7z\xBC\xAF\x27\x1C", 6) || at(h, n, 0, "Rar!\x1A\x07", 6) || at(h, n, 0, "MSCF", 4) ||
         at(h, n, 0, "\x1F\x8B", 2) || at(h, n, 0, "BZh", 3) ||
         at(h, n, 0,
            "\xFD"
            "7zXZ\x00",
            6) ||
         at(h, n, 0, "\x28\xB5\x2F\xFD", 4);
}

// Archives whose signature lies further in (lha's method, tar's magic).
bool is_archive_within(const std::uint8_t* h, std::size_t n) {
  return (at(h, n, 2, "-lh", 3) && at(h, n, 6, "-", 1)) || (at(h, n, 2, "-lz", 3) && at(h, n, 6, "-", 1)) ||
         at(h, n, 257, "ustar", 5);
}

// A parameter block whose sector size, cluster size and counts make sense.
bool plausible_boot_sector(const std::uint8_t* h, std::size_t n) {
  if (n < 512) return false;
  // Two-byte fields are stored low byte first: 0x00 0x02 reads as 512.
  const unsigned sector = h[11] | (h[12] << 8);
  // Has to be a power of two, which shares no bit with the number below it: 8 & 7 is 0, but 6 & 5
  // is 4.
  const unsigned cluster = h[13];
  const unsigned reserved = h[14] | (h[15] << 8);
  const unsigned fats = h[16];
  const unsigned media = h[21];
  return (sector == 512 || sector == 1024 || sector == 2048 || sector == 4096) && cluster != 0 &&
         (cluster & (cluster - 1)) == 0 && reserved != 0 && fats != 0 && fats <= 4 &&
         (media == 0xF0 || media >= 0xF8);
}

// A DOS 1 floppy: a standard size, its FAT (sector 2) beginning with a media
// byte and 0xFF 0xFF.
bool dos1_floppy(const std::uint8_t* h, std::size_t n, std::uint64_t total) {
  // Compares `total`, not `n`, with the floppy sizes, since the head may be only the start of the
  // file; n >= 515 covers the last byte read, h[514].
  return floppy_format_of_size(total) != nullptr && n >= 515 && h[512] >= 0xF8 && h[513] == 0xFF &&
         h[514] == 0xFF;
}

}  // namespace

ImageFormat detect_image_format(const std::uint8_t* head, std::size_t size, std::uint64_t total) {
  // Both conditions matter: a file that begins like an ImageDisk image but shows no 0x1A in the
  // head goes on to the later tests.
  if (looks_like_imd(head, size) && std::memchr(head, 0x1A, size) != nullptr) return ImageFormat::imd;
  if (looks_like_td0(head, size)) return ImageFormat::td0;
  if (at(head, size, 0x8001, "CD001", 5)) return ImageFormat::iso9660;
  if (is_archive_by_start(head, size)) return ImageFormat::archive;
  if (plausible_boot_sector(head, size) || dos1_floppy(head, size, total)) return ImageFormat::raw;
  // Comes after the raw test because these signatures lie at offsets 2 and 257, inside what would
  // be a boot sector, where a real disk may hold the same bytes.
  if (is_archive_within(head, size)) return ImageFormat::archive;
  return ImageFormat::unknown;
}

// The phrases finish the sentence "the file is ..." in open_disk_image, so they carry their own
// article.
const char* image_format_name(ImageFormat format) {
  switch (format) {
    case ImageFormat::raw: return "a raw disk image";
    case ImageFormat::imd: return "an ImageDisk image";
    case ImageFormat::td0: return "a TeleDisk image";
    case ImageFormat::iso9660: return "an ISO 9660 image";
    case ImageFormat::archive: return "an archive";
    case ImageFormat::unknown: break;
  }
  return "of no known format";
}

std::unique_ptr<ImageSource> open_disk_image(const std::uint8_t* bytes, std::size_t size,
                                             std::string& error) {
  const ImageFormat format = detect_image_format(bytes, size);
  if (format == ImageFormat::raw) return std::make_unique<MemoryImage>(bytes, size);
  if (format != ImageFormat::imd && format != ImageFormat::td0) {
    error = std::string("not a disk image: the file is ") + image_format_name(format);
    return nullptr;
  }
  auto decoded = std::make_unique<SectorImage>();
  const bool ok = format == ImageFormat::imd ? read_imd(bytes, size, *decoded, error)
                                             : read_td0(bytes, size, *decoded, error);
  if (!ok) {
    // The reader has already set `error`; this only puts the format's name in front.
    error = std::string(format == ImageFormat::imd ? "ImageDisk image: " : "TeleDisk image: ") + error;
    return nullptr;
  }
  return decoded;
}

}  // namespace dosinst
