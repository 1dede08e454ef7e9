// libFuzzer target for the FAT reader and writer: any bytes are opened as an
// image; of a volume, the labels are read and every file of every directory
// (a few levels deep) is looked up by its name and read whole, in blocks and
// at offsets. Nothing may crash, hang or read outside the bytes. The bytes are
// also looked at as a partitioned disk, and a volume that the writer accepts
// gets a directory, files written, appended to and deleted; after that it
// must still be accepted: the writer never makes a sound volume damaged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/fat/block_device.h"
#include "platform/fat/fat_file.h"
#include "platform/fat/fat_volume.h"
#include "platform/fat/fat_writer.h"
#include "platform/fat/partition_table.h"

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

dosinst::DosStamp stamp() { return {0x5998, 0x6BC0}; }

void write_some(const std::uint8_t* data, std::size_t size) {
  dosinst::MemoryDevice device(std::vector<std::uint8_t>(data, data + size));
  std::string error;
  auto writer = dosinst::FatWriter::open(device, stamp, error);
  if (!writer) return;
  using dosinst::FatStatus;
  writer->make_dir({"NEWDIR"});
  const std::vector<dosinst::FatEntry> root = writer->volume().list(writer->volume().root());
  FatStatus status;
  std::string text(3000, 'x');
  for (int i = 0; i < 3; ++i) {
    const int f = writer->open_file({"NEWDIR", "F" + std::to_string(i)}, true, false, status);
    if (f >= 0) writer->write(f, text.data(), 1000 * static_cast<std::size_t>(i));
    writer->close(f);
  }
  for (const dosinst::FatEntry& e : root) {
    if (e.is_directory()) continue;
    const int f = writer->open_file({e.name}, false, true, status);
    if (f >= 0) writer->write(f, "more", 4);
    writer->close(f);
    writer->remove({e.name});
    break;
  }
  if (!writer->flush(error)) return;
  writer.reset();
  dosinst::MemoryDevice after(device.bytes());
  if (!dosinst::FatWriter::open(after, stamp, error)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  dosinst::MemoryImage image(data, size);
  std::string error;
  dosinst::VolumePlace place;
  dosinst::find_volume(image, 0, place, error);
  dosinst::find_volume(image, 5, place, error);
  if (size <= 400000) write_some(data, size);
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
