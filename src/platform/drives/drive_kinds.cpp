/*
 * Turns a host path into a drive by asking a table of kinds, in order, whether the path is theirs.
 * The first kind that claims it decides alone: if it cannot open the path, its refusal becomes the
 * error and no later row is tried. open_drive wants a single drive, while open_disks also takes a
 * whole set. open_machine_drive goes round the table, because its drive is written in place.
 */
#include "platform/drives/drive_kinds.h"

#include <iterator>

#include "platform/archive/set_source.h"
#include "platform/drives/drive_fat_image.h"
#include "platform/drives/drive_image.h"
#include "platform/drives/drive_local.h"
#include "platform/drives/drive_members.h"
#include "platform/drives/image_file.h"
#include "platform/fat/partition_table.h"
#include "platform/host/host_files.h"

namespace dosinst {

namespace {

// Whether the host file `path` is an archive or an ISO 9660 image, by content.
bool archive_file(const std::string& path) {
  if (!regular_file(path)) return false;
  std::string ignored;
  std::unique_ptr<ImageFile> file = ImageFile::open(path, ignored);
  // A file that cannot be opened is not claimed, and the reason is dropped: the disk image row
  // claims it next, and its own open reports the failure.
  if (file == nullptr) return false;
  const ImageFormat format = image_format_of(*file);
  return format == ImageFormat::archive || format == ImageFormat::iso9660;
}

// The order carries the meaning: the disk image row claims any regular file and the folder row
// claims everything, so a row placed after one of them would lose those paths.
constexpr DriveKind KINDS[] = {
    {"archive", archive_file,
     [](const std::string& path, std::string& error) -> std::unique_ptr<Drive> {
       std::vector<OpenedDisk> disks;
       if (!open_archive_disks(path, disks, error)) return nullptr;
       // An archive of three disks is refused here with "holds 3 disks, not one", and the drives
       // already opened are released with `disks`.
       if (disks.size() != 1) {
         error = "'" + path + "' holds " + std::to_string(disks.size()) + " disks, not one";
         return nullptr;
       }
       return std::move(disks[0].drive);
     },
     [](const std::string&, const std::string& why) { return "archive " + why; }, open_archive_disks},
    {"disk image", [](const std::string& path) { return regular_file(path); },
     [](const std::string& path, std::string& error) -> std::unique_ptr<Drive> {
       return ImageDrive::open(path, error);
     },
     [](const std::string& path, const std::string& why) { return "disk image '" + path + "': " + why; }},
    {"folder", [](const std::string&) { return true; },
     [](const std::string& path, std::string& error) -> std::unique_ptr<Drive> {
       return LocalDrive::open(path, error);
     },
     [](const std::string&, const std::string& why) { return "disk " + why; }},
};

}  // namespace

std::span<const DriveKind> drive_kinds() { return KINDS; }

bool open_disks(const std::string& path, std::vector<OpenedDisk>& out, std::string& error) {
  for (const DriveKind& kind : drive_kinds()) {
    if (!kind.claims(path)) continue;
    std::string why;
    // A kind with a set fills `out` itself; for the others one disk is added below, shown by its
    // path.
    if (kind.open_set != nullptr) {
      if (kind.open_set(path, out, why)) return true;
      error = kind.refusal(path, why);
      return false;
    }
    std::unique_ptr<Drive> drive = kind.open(path, why);
    if (drive == nullptr) {
      error = kind.refusal(path, why);
      return false;
    }
    out.push_back({std::move(drive), path});
    return true;
  }
  // Reached only if no row claims the path, which the folder row now rules out.
  error = "disk '" + path + "' is of no kind of drive";
  return false;
}

std::unique_ptr<Drive> open_drive(const std::string& path, std::string& error) {
  for (const DriveKind& kind : drive_kinds()) {
    if (!kind.claims(path)) continue;
    std::string why;
    std::unique_ptr<Drive> drive = kind.open(path, why);
    if (drive == nullptr) error = kind.refusal(path, why);
    return drive;
  }
  error = "disk '" + path + "' is of no kind of drive";
  return nullptr;
}

std::unique_ptr<Drive> open_machine_drive(const std::string& path, std::string& error) {
  // A file whose own name ends in "@N" is that file; else "@N" names a
  // partition of the file before it.
  std::string image = path;
  int partition = 0;
  if (!regular_file(path)) split_partition_suffix(path, image, partition);
  // Without a regular file before the suffix, the whole path goes to LocalDrive, so a folder named
  // "games@2" still opens when there is no file "games".
  if (regular_file(image)) {
    std::string why;
    std::unique_ptr<Drive> drive = FatImageDrive::open(image, partition, why);
    if (drive == nullptr) error = "image '" + path + "': " + why;
    return drive;
  }
  return LocalDrive::open(path, error);
}

}  // namespace dosinst
