// libFuzzer target for the ImageDisk reader: any bytes are decoded as an
// image; a decoded image never exceeds the floppy limit, its unreadable
// sectors fail every read that touches them, and its volume, if any, is
// walked as the FAT reader's target walks one.
#include <cstddef>
#include <cstdint>
#include <string>

#include "disk_walk.h"
#include "platform/images/imd_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  dosinst::SectorImage image;
  std::string error;
  if (!dosinst::read_imd(data, size, image, error)) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  if (image.size() > dosinst::SECTOR_IMAGE_MAX_BYTES || image.size() == 0) __builtin_trap();
  std::uint8_t byte;
  for (std::size_t s = 0; s < image.sector_count(); ++s)
    if (image.read_at(std::uint64_t{s} * image.sector_size(), &byte, 1) != image.readable(s))
      __builtin_trap();
  dosinst::fuzzing::walk_volume(image);
  return 0;
}
