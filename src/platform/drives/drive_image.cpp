/*
 * Serves the files of a FAT volume inside an image through the Drive calls, for reading only. Both
 * factories store the image source in the drive first and then open a FatVolume on it, which
 * answers every later lookup. Opening a file puts a FatFile in a slot of files_, and the slot's
 * index is the file number the other calls take back. file_of checks that number for each of them,
 * so a closed or unknown one fails instead of reaching a dead slot.
 */
#include "platform/drives/drive_image.h"

#include <cstdint>

#include "platform/archive/set_source.h"
#include "platform/dos_names.h"
#include "platform/drives/image_extract.h"
#include "platform/drives/image_file.h"
#include "platform/host/host_files.h"

namespace dosinst {

std::unique_ptr<ImageDrive> ImageDrive::open(const std::string& path, std::string& error) {
  std::unique_ptr<ImageDrive> drive(new ImageDrive());
  drive->path_ = host_real_path(path);
  std::unique_ptr<ImageFile> file = ImageFile::open(path, error);
  if (file == nullptr) return nullptr;
  const ImageFormat format = image_format_of(*file);
  if (format == ImageFormat::imd || format == ImageFormat::td0) {
    // Decoded whole; the messages name the image once, as the kind's refusal does.
    ImageFormat decoded;
    // The file opened above only served to tell the format; the path is opened again here to be
    // decoded.
    drive->image_ = open_image_file(path, decoded, error);
    const std::string named = "'" + path + "': ";
    if (error.starts_with(named)) error.erase(0, named.size());
    if (drive->image_ == nullptr) return nullptr;
  } else {
    // Any other file is read as a raw image: the volume says why it is none.
    drive->in_place_ = true;
    drive->image_ = std::move(file);
  }
  drive->volume_ = FatVolume::open(*drive->image_, error);
  if (drive->volume_ == nullptr) return nullptr;
  return drive;
}

std::unique_ptr<ImageDrive> ImageDrive::open_source(std::unique_ptr<ImageSource> source,
                                                    const std::string& where,
                                                    std::shared_ptr<const void> owner, std::string& error) {
  std::unique_ptr<ImageDrive> drive(new ImageDrive());
  drive->path_ = host_real_path(where);
  // Members are destroyed in reverse order of declaration, so the volume and the image go before
  // the owner whose data they read; owner_ must stay declared above them.
  drive->owner_ = std::move(owner);
  drive->image_ = std::move(source);
  drive->volume_ = FatVolume::open(*drive->image_, error);
  if (drive->volume_ == nullptr) return nullptr;
  return drive;
}

bool ImageDrive::resolve(const DriveParts& parts, DriveParts& matched) {
  return resolve_on_volume(*volume_, parts, matched);
}

// Looks up a prefix that grows by one component a turn, spelled as the caller gave it. After the
// first miss nothing more is looked up, as nothing can lie below a missing entry. A missing path
// is no failure here: the result is true and has as many components as `parts`.
bool resolve_on_volume(FatVolume& volume, const DriveParts& parts, DriveParts& matched) {
  matched.clear();
  DriveParts prefix;
  bool missing = false;
  for (const auto& component : parts) {
    prefix.push_back(component);
    FatEntry entry;
    if (!missing && volume.find(prefix, entry)) {
      matched.push_back(entry.name);
    } else {
      missing = true;
      matched.push_back(dos_cut_name(component));
    }
  }
  return true;
}

bool ImageDrive::is_dir(const DriveParts& parts) {
  FatEntry entry;
  return volume_->find(parts, entry) && entry.is_directory();
}

int ImageDrive::open(const DriveParts& parts, OpenMode mode) {
  if (mode != OpenMode::read) return -1;
  FatEntry entry;
  if (!volume_->find(parts, entry) || entry.is_directory()) return -1;
  // The lowest closed slot is taken again: with 0 and 1 open, closing 0 makes the next open return
  // 0.
  std::size_t slot = 0;
  while (slot < files_.size() && files_[slot].is_open()) ++slot;
  if (slot == files_.size()) files_.emplace_back();
  files_[slot] = FatFile(*volume_, entry);
  return static_cast<int>(slot);
}

// The pointer holds only until the next open, which may grow files_ and move its elements.
FatFile* ImageDrive::file_of(int file) {
  if (file < 0 || static_cast<std::size_t>(file) >= files_.size()) return nullptr;
  FatFile& open = files_[static_cast<std::size_t>(file)];
  return open.is_open() ? &open : nullptr;
}

long ImageDrive::read(int file, void* buffer, std::size_t count) {
  FatFile* open = file_of(file);
  return open == nullptr ? -1 : open->read(buffer, count);
}

long ImageDrive::transfer(int file, Drive& to, int to_file, std::size_t count) {
  constexpr std::size_t PIECE = std::size_t{256} << 10;
  FatFile* open = file_of(file);
  if (open == nullptr || to.host_descriptor(to_file) < 0) return TRANSFER_NONE;
  if (transfer_buffer_ == nullptr) transfer_buffer_ = std::make_unique<char[]>(PIECE);
  // Needed to step back after a short write: from position 1000, with 4096 bytes read and 1024
  // written, the file is set to 2024 and 1024 is returned.
  const std::uint64_t start = open->position();
  const long got = open->read(transfer_buffer_.get(), count < PIECE ? count : PIECE);
  // 0 is the end of the file and is passed on as such; a failed read becomes TRANSFER_NONE.
  if (got <= 0) return got < 0 ? TRANSFER_NONE : 0;
  const long put = to.write(to_file, transfer_buffer_.get(), static_cast<std::size_t>(got));
  // What was not written is read again by whoever goes on, and meets the
  // failure there.
  if (put < got) open->seek(start + static_cast<std::uint64_t>(put > 0 ? put : 0));
  return put > 0 ? put : TRANSFER_NONE;
}

bool ImageDrive::close(int file) {
  FatFile* open = file_of(file);
  if (open == nullptr) return false;
  *open = FatFile();
  return true;
}

bool ImageDrive::identity(int file, FileIdentity& out) {
  FatFile* open = file_of(file);
  if (open == nullptr) return false;
  // The volume's address keeps equal entry offsets of two open images apart, and the leading 1
  // differs from the 0 that LocalDrive gives its files.
  out = FileIdentity{1, reinterpret_cast<std::uintptr_t>(volume_.get()), 0, open->entry_offset()};
  return true;
}

bool ImageDrive::file_size(int file, std::uint64_t& bytes) {
  FatFile* open = file_of(file);
  if (open == nullptr) return false;
  bytes = open->size();
  return true;
}

bool ImageDrive::free_space(std::uint64_t& bytes) {
  const FatGeometry& geometry = volume_->geometry();
  std::uint64_t free_clusters = 0;
  // Data clusters are numbered from 2, so a volume of 4 clusters has 2 to 5; an entry of 0 marks a
  // free one. One unreadable entry fails the whole count and leaves `bytes` unset.
  for (std::uint32_t cluster = 2; cluster <= geometry.cluster_count + 1; ++cluster) {
    std::uint32_t value = 0;
    if (!volume_->fat_entry(cluster, value)) return false;
    if (value == 0) ++free_clusters;
  }
  bytes = free_clusters * geometry.bytes_per_cluster;
  return true;
}

bool ImageDrive::copy_out(const std::string& dir, std::string& error) {
  return extract_volume(*volume_, dir, error);
}

}  // namespace dosinst
