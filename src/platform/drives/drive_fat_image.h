// A drive that is a FAT12, FAT16 or FAT32 volume of a disk image, written in
// place: a hard-disk image (its first FAT partition, or the one named) or an
// unpartitioned volume. The image is locked for as long as the drive is open;
// the volume is checked whole when it opens and marked clean again when the
// drive closes (see docs/fat.md).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/host/image_device.h"
#include "platform/machine/drive.h"

namespace dosinst {

class FatImageDrive : public Drive {
 public:
  // Partition `partition` of the image file `path` (0: the whole image or
  // its first FAT partition). Null, with `error` saying why, when the image
  // cannot be opened or locked, holds no such volume or is damaged; nothing
  // is written then.
  static std::unique_ptr<FatImageDrive> open(const std::string& path, int partition, std::string& error);
  // Marks the volume clean; a failure is said on standard error.
  ~FatImageDrive() override;
  FatImageDrive(const FatImageDrive&) = delete;
  FatImageDrive& operator=(const FatImageDrive&) = delete;

  bool resolve(const DriveParts& parts, DriveParts& matched) override;
  bool is_dir(const DriveParts& parts) override;

  int open(const DriveParts& parts, OpenMode mode) override;
  long read(int file, void* buffer, std::size_t count) override;
  long write(int file, const void* buffer, std::size_t count) override;
  bool truncate(int file) override;
  bool close(int file) override;
  bool identity(int file, FileIdentity& out) override;
  bool file_size(int file, std::uint64_t& bytes) override;

  bool remove(const DriveParts& parts) override;
  bool make_dir(const DriveParts& parts) override;
  bool remove_dir(const DriveParts& parts, std::string& why) override;
  bool free_space(std::uint64_t& bytes) override;

  bool host_path(const DriveParts&, std::string&) override { return false; }
  void forget_names() override;
  bool set_aside(std::string& error) override;
  bool disk_image(DriveImage& out) const override;
  // The image file, and "@N" when a partition was named.
  std::string host_root() const override { return root_; }
  std::vector<std::string> labels() override;

  // Writes out what is open and marks the volume clean.
  bool finish(std::string& error);

 private:
  FatImageDrive() = default;
  // The writer's number of the drive's file `file`, -1 when it is not open.
  int writer_file(int file) const;
  FatWriter* writer() {
    return image_ == nullptr || image_->writer == nullptr ? nullptr : image_->writer.get();
  }

  std::string path_;  // the image file, absolute
  std::string root_;
  std::unique_ptr<WritableImage> image_;
  DriveImage mount_;
  // The writer's number of each drive file; -1: a free slot, or a file the
  // writer no longer holds (the volume was set aside while it was open).
  std::vector<int> files_;
  bool set_aside_ = false;
};

}  // namespace dosinst
