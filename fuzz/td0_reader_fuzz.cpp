// libFuzzer target for the TeleDisk reader and its decompression. An input
// whose first byte is odd is the compressed body of an "advanced" image
// behind a valid header made here (so the decoder is reached without the
// fuzzer finding a header CRC); any other input is a whole image. A decoded
// image never exceeds the floppy limit, and its volume, if any, is walked.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "disk_walk.h"
#include "platform/images/td0_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> input;
  if (size > 0 && (data[0] & 1) != 0) {
    input = {'t', 'd', 0, 0, 21, 2, 1, static_cast<std::uint8_t>(data[0] & 0x80), 0, 2};
    const std::uint16_t crc = dosinst::teledisk_crc(input.data(), 10);
    input.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    input.push_back(static_cast<std::uint8_t>(crc >> 8));
    input.insert(input.end(), data + 1, data + size);
  } else {
    input.assign(data, data + size);
  }
  dosinst::SectorImage image;
  std::string error;
  if (!dosinst::read_td0(input.data(), input.size(), image, error)) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  if (image.size() > dosinst::SECTOR_IMAGE_MAX_BYTES || image.size() == 0) __builtin_trap();
  dosinst::fuzzing::walk_volume(image);
  return 0;
}
