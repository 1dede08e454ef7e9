// A FAT12 or FAT16 volume built byte by byte in memory, for the tests of the
// FAT reader and writer: damage of any kind is a few bytes away.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace dosinst {
namespace fat_test {

// A volume of 512-byte sectors, one sector a cluster, one reserved sector,
// one FAT and a root of 16 entries (one sector). 64 sectors make FAT12 with
// 61 clusters; 4200 sectors make FAT16 with 4181.
struct Volume {
  std::vector<std::uint8_t> bytes;
  bool fat16;
  std::uint32_t fat_sectors;
  std::uint32_t next_root = 0;

  explicit Volume(bool wide = false) : fat16(wide), fat_sectors(wide ? 17 : 1) {
    const std::uint32_t total = wide ? 4200 : 64;
    bytes.assign(total * 512, 0);
    std::uint8_t* b = bytes.data();
    b[0] = 0xEB, b[1] = 0x3C, b[2] = 0x90;
    put16(11, 512);
    b[13] = 1;
    put16(14, 1);
    b[16] = 1;
    put16(17, 16);
    put16(19, total);
    b[21] = 0xF8;
    put16(22, fat_sectors);
    b[510] = 0x55, b[511] = 0xAA;
    set_fat(0, wide ? 0xFFF8 : 0xFF8);
    set_fat(1, wide ? 0xFFFF : 0xFFF);
  }
  void put16(std::size_t at, std::uint32_t v) {
    bytes[at] = static_cast<std::uint8_t>(v);
    bytes[at + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  void put32(std::size_t at, std::uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
  }
  std::uint32_t end_mark() const { return fat16 ? 0xFFFF : 0xFFF; }
  void set_fat(std::uint32_t cluster, std::uint32_t value) {
    if (fat16) return put16(512 + cluster * 2, value);
    std::uint8_t* p = &bytes[512 + cluster * 3 / 2];
    if (cluster % 2 == 0) {
      p[0] = static_cast<std::uint8_t>(value);
      p[1] = static_cast<std::uint8_t>((p[1] & 0xF0) | (value >> 8));
    } else {
      p[0] = static_cast<std::uint8_t>((p[0] & 0x0F) | (value << 4));
      p[1] = static_cast<std::uint8_t>(value >> 4);
    }
  }
  // Links `clusters` into one chain ending with `last` (the end mark by default).
  void chain(const std::vector<std::uint32_t>& clusters, std::uint32_t last = 0) {
    for (std::size_t i = 0; i + 1 < clusters.size(); ++i) set_fat(clusters[i], clusters[i + 1]);
    set_fat(clusters.back(), last != 0 ? last : end_mark());
  }
  std::size_t root_offset() const { return (1 + fat_sectors) * 512; }
  std::size_t cluster_offset(std::uint32_t c) const { return root_offset() + 512 + (c - 2) * 512; }
  // Writes an entry at `at`: `name` is the 11-byte form.
  void entry(std::size_t at, const char* name, std::uint8_t attr, std::uint32_t cluster, std::uint32_t size) {
    std::memcpy(&bytes[at], name, 11);
    bytes[at + 11] = attr;
    put16(at + 26, cluster);
    put32(at + 28, size);
  }
  void root_entry(const char* name, std::uint8_t attr, std::uint32_t cluster = 0, std::uint32_t size = 0) {
    entry(root_offset() + 32 * next_root++, name, attr, cluster, size);
  }
  // Fills cluster `c` with the byte `fill`.
  void fill(std::uint32_t c, std::uint8_t fill_byte) {
    std::memset(&bytes[cluster_offset(c)], fill_byte, 512);
  }
};

}  // namespace fat_test
}  // namespace dosinst
