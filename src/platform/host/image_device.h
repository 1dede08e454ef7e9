// A disk image file on the host opened for writing, and the FAT volume in
// it: the file is locked (flock, exclusive) for as long as it is open, so
// that a second writer, such as an emulator that locks its disk the same
// way, is refused instead of corrupting the image.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/fat/block_device.h"
#include "platform/fat/fat_writer.h"
#include "platform/fat/partition_table.h"

namespace dosinst {

class ImageDevice : public BlockDevice {
 public:
  // Opens the regular file `path` for reading and writing and locks it.
  // Null with `error` saying why (missing, not a regular file, locked), of
  // the file as "it", for the caller to name.
  static std::unique_ptr<ImageDevice> open(const std::string& path, std::string& error);
  ~ImageDevice() override;
  ImageDevice(const ImageDevice&) = delete;
  ImageDevice& operator=(const ImageDevice&) = delete;

  std::uint64_t size() const override { return size_; }
  bool read_at(std::uint64_t offset, void* buffer, std::size_t count) override;
  bool write_at(std::uint64_t offset, const void* data, std::size_t count) override;
  bool flush() override;

 private:
  ImageDevice(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  int fd_;
  std::uint64_t size_;
};

// The host's local time now, in the DOS form (years before 1980 read as 1980).
DosStamp host_dos_now();

// A FAT volume of an image file open for writing: the file, the range of
// its partition, and the writer on it.
struct WritableImage {
  std::unique_ptr<ImageDevice> file;
  std::unique_ptr<DeviceWindow> window;
  VolumePlace place;
  std::unique_ptr<FatWriter> writer;

  // Opens partition `partition` of `path` (0: the whole image or its first
  // FAT partition; see find_volume). Null with `error` saying why: the
  // image cannot be opened or is locked, holds no such FAT volume, or the
  // volume is damaged. Nothing is written by the open.
  static std::unique_ptr<WritableImage> open(const std::string& path, int partition, FatWriter::Clock clock,
                                             std::string& error);
  // Flushes and marks the volume clean; the lock goes with the object.
  bool close(std::string& error) { return writer->flush(error); }
};

}  // namespace dosinst
