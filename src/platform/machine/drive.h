// One drive of the DOS machine: a host folder, a disk image, or memory in the
// tests. DosMachine keeps the handles, the current directories and the
// disks' labels above it; a drive only answers for paths given as components
// from its root, with "." and ".." already applied, each as written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos.h"

namespace dosinst {

using DriveParts = std::vector<std::string>;

// What tells one open file from every other, across drives.
struct FileIdentity {
  int kind = 0;  // 0: a host file; 1: a file of an image
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t offset = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The owner of a file and when it was last written, as a host folder keeps them.
struct FileStamp {
  std::uint32_t uid = 0;
  std::uint32_t gid = 0;
  std::int64_t written_ns = 0;  // nanoseconds since 1970
};

// What a copy kept before a change gives back besides its bytes: the
// file's attributes (a host folder: its permission bits) and its stamp.
struct KeptAttributes {
  std::optional<std::uint32_t> mode;
  std::optional<FileStamp> stamp;
};

// A disk image that a drive writes in place, as an emulator is to mount it.
struct DriveImage {
  std::string path;          // the image file
  std::uint64_t offset = 0;  // bytes from its start to the volume's boot sector
  int partition = 0;         // 1-4 primary, 5 on logical; 0: the whole image is the volume
  int fat_bits = 12;         // 12, 16 or 32
  // The disk's geometry: the volume's own figures of sectors a track and
  // heads, and the cylinders the image's size gives with them.
  std::uint32_t bytes_per_sector = 512;
  std::uint32_t sectors_per_track = 0;
  std::uint32_t heads = 0;
  std::uint32_t cylinders = 0;
  // The volume is in the first entry of the partition table that is in use
  // (the one an emulator mounts when it is given no partition number).
  bool first_in_table = false;
};

class Drive {
 public:
  virtual ~Drive() = default;

  // The components as they stand on the drive (a missing one, and all after
  // it, as DOS cuts its name); false for a path that would leave the drive.
  virtual bool resolve(const DriveParts& parts, DriveParts& matched) = 0;
  virtual bool is_dir(const DriveParts& parts) = 0;

  // Files by the drive's own numbers, >= 0; -1 is a failure.
  virtual int open(const DriveParts& parts, OpenMode mode) = 0;
  virtual long read(int file, void* buffer, std::size_t count) = 0;
  virtual long write(int file, const void* buffer, std::size_t count) = 0;
  virtual bool truncate(int file) = 0;
  virtual bool close(int file) = 0;
  virtual bool identity(int file, FileIdentity& out) = 0;
  // Moves up to `count` bytes from the open file `file` to the open file
  // `to_file` of drive `to`, both from their positions, by a faster way than
  // read and write where the drive has one; as Dos::transfer answers.
  virtual long transfer(int file, Drive& to, int to_file, std::size_t count) {
    (void)file;
    (void)to;
    (void)to_file;
    (void)count;
    return TRANSFER_NONE;
  }
  // The host descriptor of the open file `file`, -1 when its bytes are not
  // a host file's.
  virtual int host_descriptor(int file) {
    (void)file;
    return -1;
  }
  // The size of the open file `file` now.
  virtual bool file_size(int file, std::uint64_t& bytes) = 0;
  // What the drive keeps of an open file beside its bytes (a host folder:
  // its permission bits), read and given back so that a copy kept before a
  // change comes back as it was. A drive that keeps nothing more says false
  // to the reading and true to the setting.
  virtual bool attributes(int, std::uint32_t&) { return false; }
  virtual bool set_attributes(int, std::uint32_t) { return true; }
  // Its owner and the time of its last change, read and given back the
  // same way. Giving a file away needs the right to: a drive sets the
  // owner where it may, and fails only where it should have been able to.
  virtual bool stamp(int, FileStamp&) { return false; }
  virtual bool set_stamp(int, const FileStamp&) { return true; }

  virtual bool remove(const DriveParts& parts) = 0;
  virtual bool make_dir(const DriveParts& parts) = 0;
  // Removes the empty directory `parts`; false, with `why` saying so, when it
  // is not empty or the drive refuses.
  virtual bool remove_dir(const DriveParts& parts, std::string& why) {
    (void)parts;
    why = "read-only drive";
    return false;
  }
  virtual bool free_space(std::uint64_t& bytes) = 0;

  // The host path of an entry, for programs started on the host; false when
  // the drive's files are not host files.
  virtual bool host_path(const DriveParts& parts, std::string& host) = 0;
  // A host descriptor of the directory `parts` names, for a started
  // program to begin in; the caller closes it. -1 when there is none.
  virtual int open_dir(const DriveParts&) { return -1; }
  // Whether a started program sees the drive's files only as a copy in a
  // host folder (they are no host files), and that copy into the existing
  // empty host directory `dir`: false, with `error` set, when it did not
  // complete.
  virtual bool lent_as_copy() const { return false; }
  virtual bool copy_out(const std::string&, std::string& error) {
    error = "the drive's files cannot be copied";
    return false;
  }
  // Whether the drive is the raw image file `host_root` as it is, which an
  // emulator can mount itself; a drive lent as a copy that is not is lent so
  // to every program.
  virtual bool image_in_place() const { return false; }
  // A started program may have changed the drive: names read before are
  // read again.
  virtual void forget_names() {}
  // Before a program is started that may change the drive behind its back:
  // what the drive holds in memory is written out and dropped, so that the
  // program sees every change and `forget_names` afterwards reads the drive
  // afresh. False, with `error` saying why, when it could not be written.
  virtual bool set_aside(std::string&) { return true; }
  // The image a drive writes in place, for an emulator to mount; false for
  // every other drive.
  virtual bool disk_image(DriveImage&) const { return false; }
  // Where the drive lies on the host: the directory of its root, or the
  // image file of an image drive.
  virtual std::string host_root() const = 0;
  // The volume labels the drive's root holds, in directory order.
  virtual std::vector<std::string> labels() = 0;

  // Keeping an entry before it changes and putting it back: `keep` copies
  // the file `parts` whole into `store` as its root entry `name`, readable
  // by its owner alone (attributes 0600), and gives the file's own
  // attributes and stamp in `attributes` where the drive has them (false,
  // with nothing left in `store`, when it could not); `put_back` makes the
  // file `parts` what `store` kept as `name` again, with `attributes` (the
  // mode of the kept copy when none is given). Done through open, read and
  // write unless a drive knows better: a host folder writes the copy under a
  // name of its own beside the file and renames it into place, so that the
  // file is whole whenever the work stops.
  virtual bool keep(const DriveParts& parts, Drive& store, const std::string& name,
                    KeptAttributes& attributes);
  virtual bool put_back(const DriveParts& parts, Drive& store, const std::string& name,
                        const KeptAttributes& attributes);
};

// Whether `parts` names a file of `drive` that can be opened.
bool drive_file_present(Drive& drive, const DriveParts& parts);
// The SHA-256 and the size of the file `parts`; false when it cannot be read.
bool drive_file_digest(Drive& drive, const DriveParts& parts, std::string& hex, std::uint64_t& bytes);

}  // namespace dosinst
