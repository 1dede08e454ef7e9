// A drive that is a disk image: a FAT12 or FAT16 volume read in-process from
// an image file opened read-only (raw, or an ImageDisk or TeleDisk image
// decoded), or from an image held in an archive. Every write, create and
// delete fails as on a write-protected disk.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/fat/fat_file.h"
#include "platform/fat/fat_volume.h"
#include "platform/fat/image_source.h"
#include "platform/machine/drive.h"

namespace dosinst {

class ImageDrive : public Drive {
 public:
  // Null, with `error` saying why, when `path` holds no FAT12 or FAT16 volume.
  static std::unique_ptr<ImageDrive> open(const std::string& path, std::string& error);
  // The volume of `source`, an image that lies in the host file `where` (an
  // archive) and not as it is; `owner` keeps what `source` reads alive.
  static std::unique_ptr<ImageDrive> open_source(std::unique_ptr<ImageSource> source,
                                                 const std::string& where, std::shared_ptr<const void> owner,
                                                 std::string& error);

  bool resolve(const DriveParts& parts, DriveParts& matched) override;
  bool is_dir(const DriveParts& parts) override;

  int open(const DriveParts& parts, OpenMode mode) override;
  long read(int file, void* buffer, std::size_t count) override;
  long write(int, const void*, std::size_t) override { return 0; }
  bool truncate(int) override { return false; }
  bool close(int file) override;
  bool identity(int file, FileIdentity& out) override;
  // Into a host file: runs of clusters read in large pieces, each written
  // whole, so that a file that lies in one piece is read with few calls.
  long transfer(int file, Drive& to, int to_file, std::size_t count) override;
  bool file_size(int file, std::uint64_t& bytes) override;

  bool remove(const DriveParts&) override { return false; }
  bool make_dir(const DriveParts&) override { return false; }
  bool free_space(std::uint64_t& bytes) override;

  bool host_path(const DriveParts&, std::string&) override { return false; }
  bool lent_as_copy() const override { return true; }
  bool image_in_place() const override { return in_place_; }
  bool copy_out(const std::string& dir, std::string& error) override;
  std::string host_root() const override { return path_; }
  std::vector<std::string> labels() override { return volume_->labels(); }

  FatVolume& volume() { return *volume_; }

 private:
  ImageDrive() = default;
  FatFile* file_of(int file);

  std::string path_;       // the image file, absolute (of a member: the archive)
  bool in_place_ = false;  // a raw image file, read where it lies
  std::shared_ptr<const void> owner_;
  std::unique_ptr<ImageSource> image_;
  std::unique_ptr<FatVolume> volume_;
  std::vector<FatFile> files_;  // a closed slot holds a file that is not open
  std::unique_ptr<char[]> transfer_buffer_;
};

// The components of `parts` as `volume` holds them: each existing one as its
// entry is named, a missing one and all after it as DOS cuts them.
bool resolve_on_volume(FatVolume& volume, const DriveParts& parts, DriveParts& matched);

}  // namespace dosinst
