#include "platform/drives/image_extract.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/fat/fat_check.h"
#include "platform/fat/fat_file.h"
#include "platform/host/host_files.h"

namespace dosinst {

namespace {

struct Extraction {
  FatVolume& volume;
  std::vector<std::uint32_t> ancestors;  // first clusters of the directories being copied
  std::string error;
  FatClaims claims;  // each cluster is copied once: chains that meet or share clusters are damage
};

bool claim(Extraction& run, const FatEntry& entry) {
  std::uint32_t length;
  std::string fault;
  return run.claims.claim(entry.first_cluster, length, fault);
}

bool copy_file(Extraction& run, const FatEntry& entry, const std::string& host) {
  FatFile file(run.volume, entry);
  if (!file.readable()) return true;
  const int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0700);
  if (fd < 0 && errno == EEXIST) return true;  // a name twice in a damaged directory: the first kept
  if (fd < 0) {
    run.error = "cannot create '" + host + "': " + std::strerror(errno);
    return false;
  }
  char buffer[16384];
  long n;
  bool written = true;
  while (written && (n = file.read(buffer, sizeof buffer)) > 0)
    written = write_all(fd, buffer, static_cast<std::size_t>(n));
  if (::close(fd) != 0 || !written) {
    run.error = "cannot write '" + host + "'";
    return false;
  }
  return true;
}

bool copy_dir(Extraction& run, const FatEntry& dir, const std::string& host, int depth) {
  for (const FatEntry& entry : run.volume.list(dir)) {
    const std::string path = host + "/" + entry.name;
    if (!entry.is_directory()) {
      if (claim(run, entry) && !copy_file(run, entry, path)) return false;
      continue;
    }
    bool ancestor = entry.first_cluster == 0;  // 0 names the root
    for (const std::uint32_t cluster : run.ancestors) ancestor = ancestor || cluster == entry.first_cluster;
    if (ancestor || depth >= EXTRACT_DEPTH_MAX || !claim(run, entry)) continue;
    if (::mkdir(path.c_str(), 0700) != 0) {
      // Two entries of one name in a damaged directory: the first is kept.
      if (errno == EEXIST) continue;
      run.error = "cannot create '" + path + "': " + std::strerror(errno);
      return false;
    }
    run.ancestors.push_back(entry.first_cluster);
    const bool copied = copy_dir(run, entry, path, depth + 1);
    run.ancestors.pop_back();
    if (!copied) return false;
  }
  return true;
}

}  // namespace

bool extract_volume(FatVolume& volume, const std::string& dir, std::string& error) {
  Extraction run{volume, {}, {}, FatClaims(volume)};
  if (volume.root_is_chain() && !claim(run, volume.root())) return true;
  const bool copied = copy_dir(run, volume.root(), dir, 0);
  error = run.error;
  return copied;
}

void remove_extracted(const std::string& dir) {
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

}  // namespace dosinst
