/*
 * Turns the first sector of an image into the geometry that describes its FAT volume. The fields
 * are first gathered into a Parameters record, without judging them, and layout then checks that
 * record against the image size and derives the offsets. Images without a usable sector size get a
 * second try with a fixed record from a table, which passes through the same checks. The output is
 * written only after every check has passed.
 */
#include "platform/fat/boot_sector.h"

#include <cstddef>

namespace dosinst {

namespace {

constexpr std::size_t BOOT_SECTOR_SIZE = 512;

// Fields are little-endian and may lie at odd offsets (11, 17, 19), so they are put together byte
// by byte.
std::uint32_t u16_at(const std::uint8_t* p) { return p[0] | (p[1] << 8); }

std::uint32_t u32_at(const std::uint8_t* p) {
  // The top byte is widened to unsigned before the shift, since a value of 0x80 or more would not
  // fit a signed int.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The fields of the BIOS parameter block that describe the layout.
struct Parameters {
  std::uint32_t bytes_per_sector;
  std::uint32_t sectors_per_cluster;
  std::uint32_t reserved_sectors;
  std::uint32_t fat_count;
  std::uint32_t root_entries;
  std::uint32_t total_sectors;
  std::uint32_t media;
  std::uint32_t sectors_per_fat;
  std::uint32_t sectors_per_fat32 = 0;
  std::uint32_t ext_flags = 0;
  std::uint32_t fs_version = 0;
  std::uint32_t root_cluster = 0;
  std::uint32_t fsinfo_sector = 0;
  std::uint32_t boot_signature = 0;  // of the extended boot record, at 38 (FAT12/16) or 66 (FAT32)
};

// Disks of DOS 1, whose boot sector has no parameter block.
struct FixedFormat {
  std::uint64_t image_bytes;
  Parameters parameters;
};
// The values stand in the order of the fields of Parameters, and those left out keep their 0.
// Sectors times sector size gives the image size exactly, as in 320 * 512 = 163840.
constexpr FixedFormat FIXED_FORMATS[] = {
    {163840, {512, 1, 1, 2, 64, 320, 0xFE, 1}},
    {184320, {512, 1, 1, 2, 64, 360, 0xFC, 2}},
    {327680, {512, 2, 1, 2, 112, 640, 0xFF, 1}},
    {368640, {512, 2, 1, 2, 112, 720, 0xFD, 2}},
};

// n & (n - 1) clears the lowest set bit, so nothing remains of a power of two. Zero needs its own
// test: it would pass the other one and then be a divisor in layout.
bool power_of_two(std::uint32_t n) { return n != 0 && (n & (n - 1)) == 0; }

std::string number(std::uint64_t n) { return std::to_string(n); }

// Checks `p` against an image of `image_bytes` and fills `out`.
bool layout(const Parameters& p, std::uint64_t image_bytes, FatGeometry& out, std::string& error) {
  const std::uint32_t bps = p.bytes_per_sector;
  if (bps != 512 && bps != 1024 && bps != 2048 && bps != 4096) {
    error = "the boot sector gives " + number(bps) + " bytes per sector (512, 1024, 2048 or 4096 expected)";
    return false;
  }
  if (!power_of_two(p.sectors_per_cluster)) {
    error = "the boot sector gives " + number(p.sectors_per_cluster) +
            " sectors per cluster (a power of two expected)";
    return false;
  }
  if (p.reserved_sectors == 0) {
    error = "the boot sector gives no reserved sectors";
    return false;
  }
  if (p.fat_count == 0) {
    error = "the boot sector gives no FAT";
    return false;
  }
  if (p.media != 0xF0 && p.media < 0xF8) {
    error = "the boot sector gives an unknown media byte";
    return false;
  }
  // The 16-bit size wins when it is set; the 32-bit one is read from the sector only when the
  // other is 0.
  const std::uint32_t sectors_per_fat = p.sectors_per_fat != 0 ? p.sectors_per_fat : p.sectors_per_fat32;
  if (sectors_per_fat == 0) {
    error = "the boot sector gives a FAT of 0 sectors";
    return false;
  }
  if (p.total_sectors == 0) {
    error = "the boot sector gives a volume of 0 sectors";
    return false;
  }
  // Entries of 32 bytes, rounded up to whole sectors: 112 entries are 3584 bytes, 7 sectors of
  // 512. A FAT32 volume has 0 entries here and so no root sectors.
  const std::uint64_t root_sectors = (std::uint64_t{p.root_entries} * 32 + bps - 1) / bps;
  const std::uint64_t meta_sectors =
      p.reserved_sectors + std::uint64_t{p.fat_count} * sectors_per_fat + root_sectors;
  // This also keeps the subtraction that gives the cluster count from wrapping below zero.
  if (meta_sectors >= p.total_sectors) {
    error = "the boot sector gives a volume of " + number(p.total_sectors) +
            " sectors, too small for its FAT and root directory";
    return false;
  }
  const std::uint64_t volume_bytes = std::uint64_t{p.total_sectors} * bps;
  if (volume_bytes > image_bytes) {
    error = "the volume needs " + number(volume_bytes) + " bytes but the image has " + number(image_bytes);
    return false;
  }
  // Sectors at the end that do not fill a cluster are not counted. The 368640-byte format has 1 +
  // 2 * 2 + 7 = 12 sectors before the data, so (720 - 12) / 2 = 354 clusters.
  const std::uint64_t clusters = (p.total_sectors - meta_sectors) / p.sectors_per_cluster;
  if (clusters == 0) {
    error = "the volume has no data clusters";
    return false;
  }
  // The cluster count alone tells the width; the rest must then fit it.
  const FatWidth width = clusters <= FAT12_MAX_CLUSTERS   ? FatWidth::fat12
                         : clusters <= FAT16_MAX_CLUSTERS ? FatWidth::fat16
                                                          : FatWidth::fat32;
  const char* name = width == FatWidth::fat12 ? "FAT12" : width == FatWidth::fat16 ? "FAT16" : "FAT32";
  const std::string what = "the volume has " + number(clusters) + " clusters, so it is " + name + ", but ";
  if (width != FatWidth::fat32 && p.root_entries == 0) {
    error = what + "its boot sector gives no root directory entries";
    return false;
  }
  if (width == FatWidth::fat32) {
    // A 16-bit FAT size also means that the FAT32 fields were not read from the sector and are
    // still 0.
    if (p.root_entries != 0 || p.sectors_per_fat != 0) {
      error = what + "its boot sector gives a fixed root directory or a 16-bit FAT size";
      return false;
    }
    if (clusters > FAT32_MAX_CLUSTERS) {
      error = "the volume has " + number(clusters) + " clusters, more than FAT32 can number";
      return false;
    }
    if (p.fs_version != 0) {
      error = what + "its boot sector gives the unknown FAT32 version " + number(p.fs_version);
      return false;
    }
    // Clusters are numbered from 2, so the last one is clusters + 1.
    if (p.root_cluster < 2 || p.root_cluster > clusters + 1) {
      error =
          what + "its root directory begins at cluster " + number(p.root_cluster) + ", outside the volume";
      return false;
    }
  }
  const std::uint64_t fat_bytes = std::uint64_t{sectors_per_fat} * bps;
  // FAT12 packs two entries into three bytes, so a FAT of 1024 bytes holds 682; the wider kinds
  // take 2 and 4 bytes an entry.
  const std::uint64_t entries = width == FatWidth::fat12   ? fat_bytes * 2 / 3
                                : width == FatWidth::fat16 ? fat_bytes / 2
                                                           : fat_bytes / 4;
  // Entries 0 and 1 belong to no cluster, hence the 2 more: 354 clusters need 356 entries.
  if (entries < clusters + 2) {
    error = "the FAT of " + number(fat_bytes) + " bytes cannot hold " + number(clusters) + " clusters";
    return false;
  }
  // Starts from the defaults, so an active FAT, FSInfo sector or dirty flag that is not set below
  // reads as 0, even when the caller passes a used record.
  out = FatGeometry{};
  out.width = width;
  out.bytes_per_sector = bps;
  out.sectors_per_cluster = p.sectors_per_cluster;
  out.bytes_per_cluster = bps * p.sectors_per_cluster;
  out.cluster_count = static_cast<std::uint32_t>(clusters);
  out.root_entries = p.root_entries;
  out.fat_count = p.fat_count;
  out.fat_offset = std::uint64_t{p.reserved_sectors} * bps;
  out.fat_bytes = fat_bytes;
  out.root_offset = out.fat_offset + std::uint64_t{p.fat_count} * fat_bytes;
  // The data follows the reserved sectors, the FATs and the root: 12 sectors of 512 put cluster 2
  // at byte 6144.
  out.data_offset = meta_sectors * bps;
  out.volume_bytes = volume_bytes;
  if (width == FatWidth::fat32) {
    out.root_cluster = p.root_cluster;
    // Bit 7 of the flags turns mirroring off; bits 0-3 then name the FAT in use.
    if ((p.ext_flags & 0x80) != 0 && (p.ext_flags & 0x0F) < p.fat_count) out.active_fat = p.ext_flags & 0x0F;
    // A sector number outside the reserved area is not an error: the offset stays 0, which means
    // none.
    if (p.fsinfo_sector != 0 && p.fsinfo_sector < p.reserved_sectors)
      out.fsinfo_offset = std::uint64_t{p.fsinfo_sector} * bps;
  }
  // The flag byte of an extended boot record (signature 0x29 or 0x28).
  const std::uint64_t signature = width == FatWidth::fat32 ? 66 : 38;
  // The flag byte is the one just before the signature: 37 for FAT12 and FAT16, 65 for FAT32.
  if (p.boot_signature == 0x29 || p.boot_signature == 0x28) out.dirty_offset = signature - 1;
  return true;
}

}  // namespace

bool read_fat_geometry(ImageSource& image, FatGeometry& out, std::string& error) {
  const std::uint64_t image_bytes = image.size();
  if (image_bytes == 0) {
    error = "the image is empty";
    return false;
  }
  std::uint8_t boot[BOOT_SECTOR_SIZE];
  if (image_bytes < BOOT_SECTOR_SIZE) {
    error = "the image of " + number(image_bytes) + " bytes is too small for a boot sector";
    return false;
  }
  if (!image.read_at(0, boot, sizeof boot)) {
    error = "the boot sector cannot be read";
    return false;
  }
  Parameters p;
  p.bytes_per_sector = u16_at(boot + 11);
  p.sectors_per_cluster = boot[13];
  p.reserved_sectors = u16_at(boot + 14);
  p.fat_count = boot[16];
  p.root_entries = u16_at(boot + 17);
  // The 16-bit count is used unless it is 0; then the 32-bit one at 32 holds the total.
  p.total_sectors = u16_at(boot + 19) != 0 ? u16_at(boot + 19) : u32_at(boot + 32);
  p.media = boot[21];
  p.sectors_per_fat = u16_at(boot + 22);
  if (p.sectors_per_fat == 0) {  // the FAT32 fields follow the common ones
    p.sectors_per_fat32 = u32_at(boot + 36);
    p.ext_flags = u16_at(boot + 40);
    p.fs_version = u16_at(boot + 42);
    p.root_cluster = u32_at(boot + 44);
    p.fsinfo_sector = u16_at(boot + 48);
    p.boot_signature = boot[66];
  } else {
    p.boot_signature = boot[38];
  }
  if (layout(p, image_bytes, out, error)) return true;

  // A boot sector without even a valid sector size may be a DOS 1 disk, which
  // has no parameter block: its size and the media byte at the head of its
  // FAT tell the format. A parameter block that is there but wrong is refused.
  const std::uint32_t bps = p.bytes_per_sector;
  if (bps == 512 || bps == 1024 || bps == 2048 || bps == 4096) return false;
  for (const FixedFormat& f : FIXED_FORMATS) {
    if (f.image_bytes != image_bytes) continue;
    std::uint8_t head[3];
    // Each format in the table has one reserved sector of 512 bytes, so its first FAT begins at
    // byte 512.
    if (!image.read_at(512, head, 3)) break;
    // These three bytes are FAT12 entries 0 and 1: the media byte with its upper bits set, then
    // 0xFFF.
    if (head[0] != f.parameters.media || head[1] != 0xFF || head[2] != 0xFF) break;
    std::string unused;
    // The second message is dropped and error keeps that of the first try, even on success, so the
    // return value alone tells the outcome.
    return layout(f.parameters, image_bytes, out, unused);
  }
  return false;
}

}  // namespace dosinst
