// A FAT12, FAT16 or FAT32 volume in a disk image, read: the labels of its
// root, its directories and the files in them. Nothing here writes (the
// writer, fat_writer.h, works on top of it); damage inside the volume makes a
// lookup miss, a directory end or a read fail, and never loops or reads
// outside the image.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/fat/block_cache.h"
#include "platform/fat/boot_sector.h"
#include "platform/fat/image_source.h"

namespace dosinst {

constexpr std::uint8_t FAT_ATTR_READ_ONLY = 0x01;
constexpr std::uint8_t FAT_ATTR_HIDDEN = 0x02;
constexpr std::uint8_t FAT_ATTR_SYSTEM = 0x04;
constexpr std::uint8_t FAT_ATTR_LABEL = 0x08;
constexpr std::uint8_t FAT_ATTR_DIRECTORY = 0x10;
constexpr std::uint8_t FAT_ATTR_ARCHIVE = 0x20;

// One file or directory of the volume.
struct FatEntry {
  std::string name;  // name.extension form, upper case ("README.TXT")
  std::uint8_t attributes = 0;
  std::uint32_t size = 0;           // bytes; 0 for a directory
  std::uint32_t first_cluster = 0;  // 0 for an empty file
  std::uint16_t time = 0;           // last write, DOS packed form
  std::uint16_t date = 0;
  std::uint64_t entry_offset = 0;  // where the entry lies in the image; 0 for the root
  std::uint8_t raw_name[11] = {};  // as stored
  bool is_directory() const { return (attributes & FAT_ATTR_DIRECTORY) != 0; }
  bool is_root() const { return entry_offset == 0; }
};

// How far a cluster chain could be followed.
enum class ChainEnd {
  end_mark,      // it ends with an end-of-chain mark
  out_of_range,  // it names a cluster that is reserved, bad or beyond the volume
  free_cluster,  // it reaches a cluster that the FAT gives as free
  loop,          // it comes back to a cluster it has passed
  read_error,    // the FAT could not be read
};

// Clusters `first` to `first` + `count` - 1 of a chain, one after the other.
struct ClusterRun {
  std::uint32_t first;
  std::uint32_t count;
};

class FatTable;

class FatVolume {
 public:
  // Reads the volume in `image`, which must outlive it. Null with `error`
  // saying why when the image holds no FAT volume.
  static std::unique_ptr<FatVolume> open(ImageSource& image, std::string& error);

  const FatGeometry& geometry() const { return geometry_; }
  ImageSource& image() { return image_; }

  // The label entries of the root directory in directory order, each in the
  // name.extension form of a directory search. Empty for a volume without one.
  std::vector<std::string> labels();

  // The root directory as an entry.
  FatEntry root() const;

  // Follows `components` from the root: "." stays, ".." goes one level up
  // (and stays at the root there), every other one names an 8.3 entry
  // without regard to case. False when a component is missing or a file
  // stands where a directory is needed. No components name the root.
  bool find(const std::vector<std::string>& components, FatEntry& out);

  // The files and directories of directory `dir`, in directory order,
  // without "." and "..", deleted entries, long-name entries and labels.
  // A directory whose chain is damaged ends where the damage begins.
  std::vector<FatEntry> list(const FatEntry& dir);

  // The cluster that follows `cluster` in the FAT, as stored (FAT32: its low
  // 28 bits). Read from the writer's table when one is attached.
  bool fat_entry(std::uint32_t cluster, std::uint32_t& value);

  // Calls `visit` with each 32-byte entry of `dir` and its offset in the
  // image, in directory order, until the end mark, the end of the
  // directory's space, damage, or `visit` returning false. Every entry,
  // deleted and long-name ones included.
  // With `past_end`, the entries after the end mark are visited too (the
  // writer looks there for room).
  using RawVisit = std::function<bool(const std::uint8_t* raw, std::uint64_t offset)>;
  void scan(const FatEntry& dir, const RawVisit& visit, bool past_end = false);

  // The entry that `raw` (at `offset`) describes.
  FatEntry entry_of(const std::uint8_t* raw, std::uint64_t offset) const;

  // For the writer: FAT entries are read from `table` (null: from the image),
  // and bytes it wrote at `offset` replace what the cache holds of them.
  void attach_table(const FatTable* table) { table_ = table; }
  void wrote(std::uint64_t offset, const void* data, std::size_t count) {
    cache_.update(offset, data, count);
  }
  // Bytes of the image read through the cache.
  bool read_cached(std::uint64_t offset, void* buffer, std::size_t count) {
    return cache_.read(offset, buffer, count);
  }

  // Whether `value` read from the FAT marks the end of a chain.
  // (FAT12: from 0xFF8, FAT16: from 0xFFF8, FAT32: from 0x0FFFFFF8.)
  bool is_end_mark(std::uint32_t value) const;
  // Whether `cluster` is a data cluster of the volume.
  bool in_range(std::uint32_t cluster) const {
    return cluster >= 2 && cluster <= geometry_.cluster_count + 1;
  }

  // Follows the chain from `first` to its end, never more steps than the
  // volume has clusters. `length` is the number of distinct clusters passed
  // before the end or the damage (a cluster whose FAT entry is free is not
  // counted: it is no part of the chain). `last` is the last one counted.
  ChainEnd follow_chain(std::uint32_t first, std::uint32_t& length);
  ChainEnd follow_chain(std::uint32_t first, std::uint32_t& length, std::uint32_t& last);
  // The same, keeping the clusters counted in `runs` as runs of clusters
  // that follow each other.
  ChainEnd follow_chain(std::uint32_t first, std::uint32_t& length, std::vector<ClusterRun>& runs);

  // Whether the root directory is a cluster chain (FAT32) rather than the
  // fixed area after the FATs.
  bool root_is_chain() const { return geometry_.width == FatWidth::fat32; }

  // Image offset of data cluster `cluster` (in range).
  std::uint64_t cluster_offset(std::uint32_t cluster) const {
    return geometry_.data_offset + std::uint64_t{cluster - 2} * geometry_.bytes_per_cluster;
  }

 private:
  FatVolume(ImageSource& image, const FatGeometry& geometry);
  ChainEnd walk_chain(std::uint32_t first, std::uint32_t& length, std::uint32_t& last,
                      std::vector<ClusterRun>* runs);

  ImageSource& image_;
  FatGeometry geometry_;
  BlockCache cache_;
  std::vector<std::uint64_t> seen_;     // one bit a cluster, for follow_chain
  std::vector<std::uint32_t> touched_;  // the words of seen_ that are not 0
  const FatTable* table_ = nullptr;
};

}  // namespace dosinst
