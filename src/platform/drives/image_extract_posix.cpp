#include "platform/drives/image_extract.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/dos_names.h"
#include "platform/fat/fat_check.h"
#include "platform/fat/fat_file.h"
#include "platform/host/host_files.h"

namespace dosinst {

namespace {

// The size of a directory entry in the image.
constexpr std::uint64_t FAT_ENTRY_BYTES = 32;

struct Extraction {
  FatVolume& volume;
  std::vector<std::uint32_t> ancestors;  // first clusters of the directories being copied
  std::string error;
  FatClaims claims;    // each cluster is copied once: chains that meet or share clusters are damage
  std::uint64_t left;  // what may still be lent: the image holds no more than its own size
};

bool claim(Extraction& run, const FatEntry& entry) {
  std::uint32_t length;
  std::string fault;
  return run.claims.claim(entry.first_cluster, length, fault);
}

// Counts `bytes` against what may be lent; false, with the error set, once
// the copy holds more than the image.
bool spend(Extraction& run, std::uint64_t bytes) {
  if (bytes <= run.left) {
    run.left -= bytes;
    return true;
  }
  run.error = "the image's files hold more than the image itself: it is damaged";
  return false;
}

bool copy_file(Extraction& run, const FatEntry& entry, int dir, const std::string& host) {
  FatFile file(run.volume, entry);
  if (!file.readable()) return true;
  const int fd =
      ::openat(dir, entry.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0700);
  if (fd < 0 && errno == EEXIST) return true;  // a name twice in a damaged directory: the first kept
  if (fd < 0) {
    run.error = "cannot create '" + host + "': " + std::strerror(errno);
    return false;
  }
  char buffer[16384];
  long n;
  bool written = true;
  while (written && (n = file.read(buffer, sizeof buffer)) > 0)
    written = spend(run, static_cast<std::uint64_t>(n)) && write_all(fd, buffer, static_cast<std::size_t>(n));
  if (::close(fd) != 0 || !written) {
    if (run.error.empty()) run.error = "cannot write '" + host + "'";
    return false;
  }
  return true;
}

// Copies the entries of `dir` into the host directory `fd` (`host` names it
// in messages). An entry whose name no DOS could have made (a blank name, a
// '/' or a dot too many, the marks of damage) is left out.
bool copy_dir(Extraction& run, const FatEntry& dir, int fd, const std::string& host, int depth) {
  for (const FatEntry& entry : run.volume.list(dir)) {
    if (!spend(run, FAT_ENTRY_BYTES)) return false;
    if (!dos_name_creatable(entry.name)) continue;
    const std::string path = host + "/" + entry.name;
    if (!entry.is_directory()) {
      if (claim(run, entry) && !copy_file(run, entry, fd, path)) return false;
      continue;
    }
    bool ancestor = entry.first_cluster == 0;  // 0 names the root
    for (const std::uint32_t cluster : run.ancestors) ancestor = ancestor || cluster == entry.first_cluster;
    if (ancestor || depth >= EXTRACT_DEPTH_MAX || !claim(run, entry)) continue;
    if (::mkdirat(fd, entry.name.c_str(), 0700) != 0) {
      // Two entries of one name in a damaged directory: the first is kept.
      if (errno == EEXIST) continue;
      run.error = "cannot create '" + path + "': " + std::strerror(errno);
      return false;
    }
    const int sub = ::openat(fd, entry.name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub < 0) {
      run.error = "cannot open '" + path + "': " + std::strerror(errno);
      return false;
    }
    run.ancestors.push_back(entry.first_cluster);
    const bool copied = copy_dir(run, entry, sub, path, depth + 1);
    run.ancestors.pop_back();
    ::close(sub);
    if (!copied) return false;
  }
  return true;
}

}  // namespace

bool extract_volume(FatVolume& volume, const std::string& dir, std::string& error) {
  Extraction run{volume, {}, {}, FatClaims(volume), volume.image().size()};
  if (volume.root_is_chain() && !claim(run, volume.root())) return true;
  const int fd = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open '" + dir + "': " + std::strerror(errno);
    return false;
  }
  const bool copied = copy_dir(run, volume.root(), fd, dir, 0);
  ::close(fd);
  error = run.error;
  return copied;
}

void remove_extracted(const std::string& dir) {
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

}  // namespace dosinst
