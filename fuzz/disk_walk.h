// What the image fuzz targets do with a volume they could open: its labels,
// and every file of the root and one level below read whole, within caps.
#pragma once

#include <string>
#include <vector>

#include "platform/fat/fat_file.h"
#include "platform/fat/fat_volume.h"

namespace dosinst::fuzzing {

inline void walk_volume(ImageSource& image) {
  std::string error;
  auto volume = FatVolume::open(image, error);
  if (!volume) {
    if (error.empty()) __builtin_trap();
    return;
  }
  volume->labels();
  std::size_t visits = 0;
  char buffer[8192];
  auto read_all = [&](const FatEntry& entry) {
    FatFile file(*volume, entry);
    while (file.read(buffer, sizeof buffer) > 0) {
    }
  };
  for (const FatEntry& entry : volume->list(volume->root())) {
    if (++visits > 200) return;
    if (!entry.is_directory()) {
      read_all(entry);
      continue;
    }
    for (const FatEntry& inner : volume->list(entry))
      if (++visits <= 200 && !inner.is_directory()) read_all(inner);
  }
}

}  // namespace dosinst::fuzzing
