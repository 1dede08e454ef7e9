// An open file of a FAT volume, read along its cluster chain. The chain is
// followed to its end once, when the file is opened, and kept as runs of
// clusters that follow each other, each read with one call: a chain that
// names a cluster out of range, loops, or holds fewer clusters than the
// file's size leaves the file open but every read of it fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/fat/fat_volume.h"

namespace dosinst {

class FatFile {
 public:
  // A file not open: every read fails.
  FatFile() = default;
  // Opens `entry`, a file (not a directory) of `volume`, which must outlive it.
  FatFile(FatVolume& volume, const FatEntry& entry);

  bool is_open() const { return volume_ != nullptr; }
  // Whether the file's chain can be followed over its whole size.
  bool readable() const { return is_open() && damage_ == ChainEnd::end_mark; }
  // How the chain ended when the file was opened.
  ChainEnd chain_end() const { return damage_; }
  std::uint32_t size() const { return size_; }
  std::uint64_t position() const { return position_; }

  // Reads up to `count` bytes at the position and moves it on: the count
  // read, 0 at the end of the file, -1 when the file cannot be read.
  long read(void* buffer, std::size_t count);
  // The same at `offset`, leaving the position where it was.
  long read_at(std::uint64_t offset, void* buffer, std::size_t count);
  // Moves the position; beyond the end a read returns 0.
  void seek(std::uint64_t position) { position_ = position; }

  // Where the file's directory entry lies in the image: with the image, it
  // tells one file from every other.
  std::uint64_t entry_offset() const { return entry_offset_; }
  // Whether both are the same file of the same volume.
  bool same_file(const FatFile& other) const {
    return is_open() && volume_ == other.volume_ && entry_offset_ == other.entry_offset_;
  }

 private:
  FatVolume* volume_ = nullptr;
  ChainEnd damage_ = ChainEnd::read_error;
  std::uint32_t size_ = 0;
  std::uint32_t first_cluster_ = 0;
  std::uint64_t entry_offset_ = 0;
  std::uint64_t position_ = 0;
  std::vector<ClusterRun> runs_;
  // The file's cluster index of each run's first cluster.
  std::vector<std::uint32_t> starts_;
};

}  // namespace dosinst
