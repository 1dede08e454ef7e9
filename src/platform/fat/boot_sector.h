// The layout of a FAT12, FAT16 or FAT32 volume, read from its boot sector and
// checked against the size of the image that holds it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/fat/image_source.h"

namespace dosinst {

enum class FatWidth { fat12, fat16, fat32 };

struct FatGeometry {
  FatWidth width = FatWidth::fat12;
  std::uint32_t bytes_per_sector = 0;
  std::uint32_t sectors_per_cluster = 0;
  std::uint32_t bytes_per_cluster = 0;
  std::uint32_t cluster_count = 0;  // data clusters, numbered 2 .. cluster_count + 1
  std::uint32_t root_entries = 0;   // 0 on FAT32, whose root is a cluster chain
  std::uint32_t root_cluster = 0;   // FAT32: the first cluster of the root
  std::uint32_t fat_count = 0;
  std::uint32_t active_fat = 0;     // the copy that is read (FAT32 may turn mirroring off)
  std::uint64_t fsinfo_offset = 0;  // FAT32: byte offset of the FSInfo sector, 0 when none
  std::uint64_t dirty_offset = 0;   // the boot sector's byte that holds the dirty flag, 0 when none
  std::uint64_t fat_offset = 0;     // byte offset of the first FAT
  std::uint64_t fat_bytes = 0;      // size of one FAT
  std::uint64_t root_offset = 0;    // byte offset of the root directory
  std::uint64_t data_offset = 0;    // byte offset of cluster 2
  std::uint64_t volume_bytes = 0;   // total sectors times sector size
};

// Cluster counts that decide the FAT width, by the published rule.
constexpr std::uint32_t FAT12_MAX_CLUSTERS = 4084;
constexpr std::uint32_t FAT16_MAX_CLUSTERS = 65524;
constexpr std::uint32_t FAT32_MAX_CLUSTERS = 0x0FFFFFF5;  // 0x0FFFFFF7 marks a bad cluster

// Reads the boot sector of `image` and fills `out`. False with `error` saying
// why when the image holds no FAT volume that fits inside it. The width
// follows from the cluster count alone, as the published rule says; a
// parameter block that does not fit the width it gives is refused.
// A disk formatted without a parameter block (the first DOS floppies: 160K,
// 180K, 320K, 360K) is recognised by its size and the media byte that begins
// its FAT.
bool read_fat_geometry(ImageSource& image, FatGeometry& out, std::string& error);

}  // namespace dosinst
