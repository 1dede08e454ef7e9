// Where the FAT volume of a disk image lies: the whole image (a floppy or an
// unpartitioned "superfloppy"), or a partition of an MBR partition table,
// primary (1-4) or logical (5 on, in the chain of extended boot records of an
// extended partition).
#pragma once

#include <cstdint>
#include <string>

#include "platform/fat/image_source.h"

namespace dosinst {

struct VolumePlace {
  std::uint64_t offset = 0;  // bytes from the start of the image
  std::uint64_t size = 0;    // bytes
  int partition = 0;         // 0 for the whole image
  std::uint8_t type = 0;     // the partition type, 0 for the whole image
};

// The partition types that hold FAT: 01 (FAT12), 04, 06, 0E (FAT16), 0B, 0C (FAT32).
bool is_fat_partition_type(std::uint8_t type);

// `partition` 0: the whole image when it begins with a FAT boot sector, else
// the first FAT partition (primaries in table order, then logical ones).
// 1-4: that primary partition; 5 on: that logical partition. False with
// `error` saying why when there is no such FAT partition, or the table is
// damaged (a partition beyond the image, extended records that loop).
bool find_volume(ImageSource& image, int partition, VolumePlace& out, std::string& error);

// Splits "IMAGE@N" (N decimal, 1 to 255) into the path and N; anything else
// is a path alone, with partition 0. The caller decides what a path that
// exists whole, "@" and all, means.
void split_partition_suffix(const std::string& text, std::string& path, int& partition);

}  // namespace dosinst
