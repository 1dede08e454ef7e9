// libFuzzer target for the FAT reader: any bytes are opened as an image; of a
// volume, the labels are read and every file of every directory (a few levels
// deep) is looked up by its name and read whole, in blocks and at offsets.
// Nothing may crash, hang or read outside the bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/fat/fat_file.h"
#include "platform/fat/fat_volume.h"

namespace {

constexpr int MAX_DEPTH = 6;  // a directory may name an ancestor: the depth ends the walk
constexpr std::size_t MAX_VISITS = 2000;

void walk(dosinst::FatVolume& volume, const dosinst::FatEntry& dir, std::vector<std::string>& path,
          std::size_t& visits) {
  for (const dosinst::FatEntry& entry : volume.list(dir)) {
    if (++visits > MAX_VISITS) return;
    path.push_back(entry.name);
    dosinst::FatEntry found;
    const bool present = volume.find(path, found);
    if (present && entry.is_directory()) {
      if (static_cast<int>(path.size()) < MAX_DEPTH) walk(volume, entry, path, visits);
    } else if (present) {
      dosinst::FatFile file(volume, found);
      char buffer[16384];
      std::uint64_t total = 0;
      for (long n; (n = file.read(buffer, sizeof buffer)) > 0;) total += static_cast<std::uint64_t>(n);
      if (file.readable() && total != file.size()) __builtin_trap();
      file.read_at(file.size() / 2, buffer, 700);
      file.read_at(1, buffer, 1);
    }
    path.pop_back();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  dosinst::MemoryImage image(data, size);
  std::string error;
  auto volume = dosinst::FatVolume::open(image, error);
  if (!volume) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  volume->labels();
  std::vector<std::string> path;
  std::size_t visits = 0;
  walk(*volume, volume->root(), path, visits);
  return 0;
}
