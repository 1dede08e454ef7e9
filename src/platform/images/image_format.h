// What a file holds, told by its content and never by its name: a raw FAT
// image, an ImageDisk or TeleDisk image, an ISO 9660 image, an archive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/fat/image_source.h"

namespace dosinst {

enum class ImageFormat { unknown, raw, imd, td0, iso9660, archive };

// The bytes needed to tell the formats apart (an ISO 9660 volume descriptor
// lies at 32 KiB).
constexpr std::size_t IMAGE_FORMAT_HEAD_BYTES = 0x8800;

// Tells the format from the first bytes of a file (`head`, up to
// IMAGE_FORMAT_HEAD_BYTES of them) and its whole size. A raw image is a
// boot sector with a plausible parameter block, or a file of a standard
// floppy size whose FAT begins with a floppy media byte (DOS 1 disks).
ImageFormat detect_image_format(const std::uint8_t* head, std::size_t head_size, std::uint64_t total_size);
inline ImageFormat detect_image_format(const std::uint8_t* bytes, std::size_t size) {
  return detect_image_format(bytes, size, size);
}
const char* image_format_name(ImageFormat format);

// The standard PC floppy formats, 160K to 2.88M and DMF's 1.68M and 1.72M.
struct FloppyFormat {
  const char* name;
  std::uint32_t cylinders, heads, sectors_per_track;
  std::uint64_t bytes() const { return std::uint64_t{cylinders} * heads * sectors_per_track * 512; }
};
// The format of that size, or null.
const FloppyFormat* floppy_format_of_size(std::uint64_t bytes);
extern const FloppyFormat FLOPPY_FORMATS[10];

// The sectors of an image held in memory, as the FAT reader reads a raw
// image: a raw image as it is, an ImageDisk or TeleDisk image decoded. Null
// with `error` saying why when the bytes are of another format or do not
// decode. The result may point into `bytes`, which must outlive it.
std::unique_ptr<ImageSource> open_disk_image(const std::uint8_t* bytes, std::size_t size, std::string& error);

}  // namespace dosinst
