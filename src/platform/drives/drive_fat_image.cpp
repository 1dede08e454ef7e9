/*
 * Serves file and directory operations on a FAT volume inside a disk image by passing them to the
 * image's FAT writer and turning its statuses into plain results. Callers hold slot numbers of a
 * table, which maps each to a handle of the writer. set_aside() closes the open files and drops
 * the writer while the image object stays, and forget_names() opens a new writer on it; in
 * between, opens, lookups and changes fail. The data for mounting the image elsewhere is gathered
 * once, when the drive is opened.
 */
#include "platform/drives/drive_fat_image.h"

#include <cstdint>
#include <cstdio>

#include "platform/drives/drive_image.h"
#include "platform/host/host_files.h"

namespace dosinst {

namespace {

std::uint32_t le16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0] | p[1] << 8); }

}  // namespace

std::unique_ptr<FatImageDrive> FatImageDrive::open(const std::string& path, int partition,
                                                   std::string& error) {
  std::unique_ptr<FatImageDrive> drive(new FatImageDrive());
  drive->path_ = host_real_path(path);
  // Partition 2 of /d/a.img gets the root "/d/a.img@2", so two partitions of one image have
  // different roots.
  drive->root_ = partition == 0 ? drive->path_ : drive->path_ + "@" + std::to_string(partition);
  drive->image_ = WritableImage::open(path, partition, host_dos_now, error);
  if (drive->image_ == nullptr) return nullptr;
  // What an emulator needs to mount it: the place, the width and the
  // geometry the boot sector gives (sectors a track at 24, heads at 26).
  DriveImage& m = drive->mount_;
  const FatGeometry& g = drive->image_->writer->volume().geometry();
  m.path = drive->path_;
  m.offset = drive->image_->place.offset;
  m.partition = drive->image_->place.partition;
  m.fat_bits = g.width == FatWidth::fat12 ? 12 : g.width == FatWidth::fat16 ? 16 : 32;
  m.bytes_per_sector = g.bytes_per_sector;
  std::uint8_t boot[28] = {};
  // The window starts at the volume's boot sector, while the partition table below is read from
  // sector 0 of the whole file.
  if (drive->image_->window->read_at(0, boot, sizeof boot)) {
    m.sectors_per_track = le16(boot + 24);
    m.heads = le16(boot + 26);
  }
  // The first entry in use of the table at sector 0 (its size not 0).
  std::uint8_t mbr[512] = {};
  if (m.partition >= 1 && m.partition <= 4 && drive->image_->file->read_at(0, mbr, sizeof mbr)) {
    int first = 0;
    for (int i = 0; i < 4 && first == 0; ++i) {
      const std::uint8_t* e = mbr + 446 + 16 * i;
      // Bytes 12 to 15 of an entry are its sector count. With entry 1 empty and entry 2 in use,
      // `first` becomes 2 and only partition 2 is marked as the first.
      if ((e[12] | e[13] | e[14] | e[15]) != 0) first = i + 1;
    }
    m.first_in_table = first == m.partition;
  }
  // The whole file's size counts here, not the partition's. With 512-byte sectors, 63 sectors and
  // 16 heads, a cylinder is 516096 bytes, so a file of 104857600 bytes gives 203, the remainder
  // dropped. A zero in the geometry must not reach the division.
  const std::uint64_t track = std::uint64_t{m.bytes_per_sector} * m.sectors_per_track * m.heads;
  if (track != 0) m.cylinders = static_cast<std::uint32_t>(drive->image_->file->size() / track);
  return drive;
}

FatImageDrive::~FatImageDrive() {
  std::string error;
  // A destructor cannot return the error, so a failed last write is reported on stderr.
  if (!finish(error)) std::fprintf(stderr, "dosinst: image '%s': %s\n", path_.c_str(), error.c_str());
}

// Files are closed before the image, and their slots become -1 so that numbers still held by
// callers stop working.
bool FatImageDrive::finish(std::string& error) {
  if (writer() == nullptr) return true;
  for (int& file : files_)
    if (file >= 0) {
      writer()->close(file);
      file = -1;
    }
  return image_->close(error);
}

// Gives -1 for a number out of range or a closed slot. Callers test this before they use writer():
// the slots are emptied before set_aside() drops the writer, so a valid handle implies that there
// is one.
int FatImageDrive::writer_file(int file) const {
  if (file < 0 || static_cast<std::size_t>(file) >= files_.size()) return -1;
  return files_[static_cast<std::size_t>(file)];
}

bool FatImageDrive::resolve(const DriveParts& parts, DriveParts& matched) {
  if (writer() == nullptr) return false;
  return resolve_on_volume(writer()->volume(), parts, matched);
}

bool FatImageDrive::is_dir(const DriveParts& parts) {
  FatEntry entry;
  return writer() != nullptr && writer()->volume().find(parts, entry) && entry.is_directory();
}

int FatImageDrive::open(const DriveParts& parts, OpenMode mode) {
  if (writer() == nullptr) return -1;
  FatStatus status = FatStatus::ok;
  int handle = -1;
  switch (mode) {
    case OpenMode::read: handle = writer()->open_read(parts, status); break;
    case OpenMode::write_create: handle = writer()->open_file(parts, true, false, status); break;
    case OpenMode::write_append: handle = writer()->open_file(parts, false, true, status); break;
  }
  if (handle < 0) return -1;
  // The lowest free slot is taken again: with 0 and 2 in use, the next file gets 1.
  std::size_t slot = 0;
  while (slot < files_.size() && files_[slot] >= 0) ++slot;
  if (slot == files_.size()) files_.push_back(-1);
  files_[slot] = handle;
  return static_cast<int>(slot);
}

long FatImageDrive::read(int file, void* buffer, std::size_t count) {
  const int handle = writer_file(file);
  return handle < 0 ? -1 : writer()->read(handle, buffer, count);
}

long FatImageDrive::write(int file, const void* buffer, std::size_t count) {
  const int handle = writer_file(file);
  return handle < 0 ? -1 : writer()->write(handle, buffer, count);
}

bool FatImageDrive::truncate(int file) {
  const int handle = writer_file(file);
  return handle >= 0 && writer()->truncate(handle);
}

bool FatImageDrive::close(int file) {
  if (file < 0 || static_cast<std::size_t>(file) >= files_.size()) return false;
  const int handle = files_[static_cast<std::size_t>(file)];
  // The slot is freed even if the writer's close fails, so a second close of the same number
  // returns false.
  files_[static_cast<std::size_t>(file)] = -1;
  return handle >= 0 && writer()->close(handle);
}

bool FatImageDrive::identity(int file, FileIdentity& out) {
  const int handle = writer_file(file);
  if (handle < 0) return false;
  // The drive object's address tells this volume from other open ones, and the directory entry's
  // offset tells its files apart.
  out = FileIdentity{1, reinterpret_cast<std::uintptr_t>(this), 0, writer()->entry_offset(handle)};
  return true;
}

bool FatImageDrive::file_size(int file, std::uint64_t& bytes) {
  const int handle = writer_file(file);
  if (handle < 0) return false;
  bytes = writer()->size(handle);
  return true;
}

bool FatImageDrive::remove(const DriveParts& parts) {
  return writer() != nullptr && writer()->remove(parts) == FatStatus::ok;
}

bool FatImageDrive::make_dir(const DriveParts& parts) {
  return writer() != nullptr && writer()->make_dir(parts) == FatStatus::ok;
}

bool FatImageDrive::remove_dir(const DriveParts& parts, std::string& why) {
  if (writer() == nullptr) {
    why = "the image could not be read again";
    return false;
  }
  switch (writer()->remove_dir(parts)) {
    case FatStatus::ok: return true;
    case FatStatus::exists: why = "not empty"; break;
    case FatStatus::damaged: why = "its chain is damaged"; break;
    case FatStatus::io_error: why = "the image could not be written"; break;
    default: why = "no directory"; break;
  }
  return false;
}

bool FatImageDrive::free_space(std::uint64_t& bytes) {
  if (writer() == nullptr) return false;
  bytes = writer()->free_bytes();
  return true;
}

std::vector<std::string> FatImageDrive::labels() {
  if (writer() == nullptr) return {};
  return writer()->volume().labels();
}

bool FatImageDrive::set_aside(std::string& error) {
  if (writer() == nullptr) return true;
  const bool written = finish(error);
  // The lock stays with the file; the writer and every sector it holds go.
  image_->writer.reset();
  // Set even when writing failed, so that forget_names() opens the volume again either way.
  set_aside_ = true;
  return written;
}

// Does nothing unless set_aside() came before. If the volume cannot be opened again, the writer
// stays null and later operations fail on their own checks.
void FatImageDrive::forget_names() {
  if (!set_aside_ || image_ == nullptr) return;
  set_aside_ = false;
  std::string error;
  image_->writer = FatWriter::open(*image_->window, host_dos_now, error);
  if (image_->writer == nullptr)
    std::fprintf(stderr, "dosinst: image '%s' cannot be read again: %s\n", path_.c_str(), error.c_str());
}

// Needs no writer, so it also answers while the image is set aside.
bool FatImageDrive::disk_image(DriveImage& out) const {
  out = mount_;
  return true;
}

}  // namespace dosinst
