// The whole tree of a volume checked before it is written: every chain that
// a directory reaches is followed, each cluster may belong to one chain only
// (a loop, two chains that meet, or directories that share clusters are
// damage), and a file's chain must hold its size. What is reached is kept as
// a bitmap, so that the clusters the FAT gives as used but nothing reaches
// (lost clusters) are known.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/fat/fat_volume.h"

namespace dosinst {

// The clusters claimed so far, one bit each: a chain is claimed whole or
// not at all.
class FatClaims {
 public:
  explicit FatClaims(FatVolume& volume);
  // Claims the chain that begins at `first` (0: nothing). False with `fault`
  // saying what is wrong when the chain is damaged or reaches a cluster that
  // an earlier chain holds; nothing is claimed then. `length` is its count.
  bool claim(std::uint32_t first, std::uint32_t& length, std::string& fault);
  bool claimed(std::uint32_t cluster) const { return (bits_[cluster / 64] >> (cluster % 64) & 1) != 0; }

 private:
  FatVolume& volume_;
  std::vector<std::uint64_t> bits_;
};

// Walks the tree from the root. False with `fault` naming the path and the
// damage ("\\GAMES\\X.EXE: its chain reaches cluster 812, a cluster of
// another chain").
bool check_tree(FatVolume& volume, FatClaims& claims, std::string& fault);

}  // namespace dosinst
