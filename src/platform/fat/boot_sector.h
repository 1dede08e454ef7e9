// The layout of a FAT12 or FAT16 volume, read from its boot sector and checked
// against the size of the image that holds it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/fat/image_source.h"

namespace dosinst {

enum class FatWidth { fat12, fat16 };

struct FatGeometry {
  FatWidth width = FatWidth::fat12;
  std::uint32_t bytes_per_sector = 0;
  std::uint32_t sectors_per_cluster = 0;
  std::uint32_t bytes_per_cluster = 0;
  std::uint32_t cluster_count = 0;  // data clusters, numbered 2 .. cluster_count + 1
  std::uint32_t root_entries = 0;
  std::uint64_t fat_offset = 0;    // byte offset of the first FAT
  std::uint64_t fat_bytes = 0;     // size of one FAT
  std::uint64_t root_offset = 0;   // byte offset of the root directory
  std::uint64_t data_offset = 0;   // byte offset of cluster 2
  std::uint64_t volume_bytes = 0;  // total sectors times sector size
};

// Cluster counts that decide the FAT width, by the published rule.
constexpr std::uint32_t FAT12_MAX_CLUSTERS = 4084;
constexpr std::uint32_t FAT16_MAX_CLUSTERS = 65524;

// Reads the boot sector of `image` and fills `out`. False with `error` saying
// why when the image holds no FAT12 or FAT16 volume that fits inside it.
// A disk formatted without a parameter block (the first DOS floppies: 160K,
// 180K, 320K, 360K) is recognised by its size and the media byte that begins
// its FAT.
bool read_fat_geometry(ImageSource& image, FatGeometry& out, std::string& error);

}  // namespace dosinst
