/*
 * Walks a FAT volume's directories from the root and lets every cluster belong to one chain at
 * most. check_tree keeps the directories still to be listed on a stack, and has FatClaims claim an
 * entry's chain before a directory is pushed or a file's size is compared. Claims stay in the
 * FatClaims object, so walking the same tree again with it finds the clusters already taken.
 */
#include "platform/fat/fat_check.h"

namespace dosinst {

namespace {

std::string chain_fault(ChainEnd end) {
  switch (end) {
    case ChainEnd::end_mark: break;
    case ChainEnd::out_of_range: return "its chain names a cluster outside the volume";
    case ChainEnd::free_cluster: return "its chain reaches a free cluster";
    case ChainEnd::loop: return "its chain loops";
    case ChainEnd::read_error: return "its chain cannot be read";
  }
  return {};
}

}  // namespace

// Bits are indexed by cluster number, which starts at 2: 100 clusters use bits 0 to 101, and (100
// + 2 + 63) / 64 gives 2 words.
FatClaims::FatClaims(FatVolume& volume)
    : volume_(volume), bits_((volume.geometry().cluster_count + 2 + 63) / 64) {}

bool FatClaims::claim(std::uint32_t first, std::uint32_t& length, std::string& fault) {
  length = 0;
  if (first == 0) return true;
  // Following the chain first proves it finite, in range and without repeats, so a bit found set
  // below comes from an earlier chain.
  const ChainEnd end = volume_.follow_chain(first, length);
  if (end != ChainEnd::end_mark) {
    fault = chain_fault(end);
    return false;
  }
  std::uint32_t cluster = first;
  for (std::uint32_t k = 0; k < length; ++k) {
    if (claimed(cluster)) {
      // Undo this chain's claims: it is claimed whole or not at all.
      for (std::uint32_t c = first, j = 0; j < k; ++j) {
        bits_[c / 64] &= ~(std::uint64_t{1} << (c % 64));
        volume_.fat_entry(c, c);
      }
      fault = "its chain reaches cluster " + std::to_string(cluster) + ", a cluster of another chain";
      return false;
    }
    bits_[cluster / 64] |= std::uint64_t{1} << (cluster % 64);
    if (k + 1 < length && !volume_.fat_entry(cluster, cluster)) {
      fault = chain_fault(ChainEnd::read_error);
      return false;
    }
  }
  return true;
}

bool check_tree(FatVolume& volume, FatClaims& claims, std::string& fault) {
  struct Pending {
    FatEntry dir;
    std::string path;
  };
  const std::uint64_t cluster_bytes = volume.geometry().bytes_per_cluster;
  std::vector<Pending> todo{{volume.root(), ""}};
  std::uint32_t length = 0;
  if (volume.root_is_chain() && !claims.claim(volume.root().first_cluster, length, fault)) {
    fault = "the root directory: " + fault;
    return false;
  }
  while (!todo.empty()) {
    const Pending here = todo.back();
    todo.pop_back();
    for (const FatEntry& entry : volume.list(here.dir)) {
      const std::string path = here.path + "\\" + entry.name;
      // claim() takes cluster 0 as an empty chain, which suits an empty file but not a directory.
      if (entry.is_directory() && entry.first_cluster == 0) {
        fault = path + ": a directory without clusters";
        return false;
      }
      // A directory that leads back to one above it fails here, so the walk ends.
      if (!claims.claim(entry.first_cluster, length, fault)) {
        fault = path + ": " + fault;
        return false;
      }
      if (entry.is_directory()) {
        todo.push_back({entry, path});
      } else if ((entry.size + cluster_bytes - 1) / cluster_bytes > length) {
        // With 2048-byte clusters, 4097 bytes need (4097 + 2047) / 2048 = 3 clusters; a longer
        // chain passes.
        fault = path + ": its size of " + std::to_string(entry.size) + " bytes is beyond its " +
                std::to_string(length) + " clusters";
        return false;
      }
    }
  }
  return true;
}

}  // namespace dosinst
