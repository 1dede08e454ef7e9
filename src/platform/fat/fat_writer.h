// A FAT12, FAT16 or FAT32 volume open for writing: files created, written,
// emptied and deleted, directories made, in an order that keeps the volume
// sound wherever the writing stops (see docs/fat.md):
//
// - data before FAT before directory entry: a file's new clusters are
//   written and chained while no entry names them, and the entry that names
//   them (first cluster and size in one 32-byte write) comes last; the
//   clusters it named before are freed after it. A stop in between leaves
//   lost clusters, never an entry over clusters that do not hold it.
// - a directory grows by a zeroed cluster that is chained (end mark first,
//   then the link) before an entry is put in it.
// - every FAT copy is written, the one in use first.
// - the volume is marked dirty (the boot sector's flag, and FAT[1] on FAT16
//   and FAT32) before the first change and clean again by `flush`; FAT32's
//   FSInfo free count says "unknown" in between and is the counted one after.
//
// The whole tree is checked when the volume is opened; a damaged volume is
// refused then, before anything is written. At the first change the lost
// clusters that an earlier, interrupted writer left are freed and the FAT
// copies made equal again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/fat/block_device.h"
#include "platform/fat/fat_check.h"
#include "platform/fat/fat_table.h"
#include "platform/fat/fat_volume.h"

namespace dosinst {

// A date and time in the packed DOS form of directory entries.
struct DosStamp {
  std::uint16_t date = 0;  // (year - 1980) << 9 | month << 5 | day
  std::uint16_t time = 0;  // hours << 11 | minutes << 5 | seconds / 2
};

// What an operation found, where it did not succeed.
enum class FatStatus {
  ok,
  missing,        // a component of the path does not exist
  not_directory,  // a file stands where a directory is needed
  is_directory,   // a directory where a file is needed
  exists,         // make_dir: the name is taken
  bad_name,       // the name cannot be created (a character DOS does not allow)
  read_only,      // the file has the read-only attribute
  in_use,         // delete of a file that is open
  full,           // no free cluster, or a full fixed root directory
  damaged,        // a chain that this needs cannot be followed
  io_error,       // the image could not be read or written
};

class FatWriter {
 public:
  using Clock = std::function<DosStamp()>;

  // Opens the volume on `device`, which must outlive the writer, and checks
  // its tree. Null with `error` saying why when it holds no FAT volume or the
  // volume is damaged. `clock` gives the stamp of what is created or changed.
  static std::unique_ptr<FatWriter> open(BlockDevice& device, Clock clock, std::string& error);
  // Closes what is open and flushes; errors are lost (call flush first).
  ~FatWriter();
  FatWriter(const FatWriter&) = delete;
  FatWriter& operator=(const FatWriter&) = delete;

  FatVolume& volume() { return *volume_; }

  // Files, by the writer's own numbers (>= 0; -1 is a failure, `status` says
  // why). `create`: a missing file is created (empty); an existing one is
  // never emptied by the open. `append`: every write goes to the end.
  int open_file(const std::vector<std::string>& path, bool create, bool append, FatStatus& status);
  // An existing file for reading only (read-only files too): writes fail.
  int open_read(const std::vector<std::string>& path, FatStatus& status);
  // Reads at the file's position: the count read, 0 at the end, -1 on error.
  long read(int file, void* buffer, std::size_t count);
  // Writes at the position (the end for an append): the count written, less
  // when the disk is full (0: nothing fitted), -1 on error.
  long write(int file, const void* data, std::size_t count);
  bool seek(int file, std::uint64_t position);
  std::uint64_t size(int file) const;
  // Empties the file.
  bool truncate(int file);
  // Puts what was written into the file's entry. False when that failed.
  bool close(int file);
  // Where the file's entry lies: with the volume, it tells one file from another.
  std::uint64_t entry_offset(int file) const;

  FatStatus remove(const std::vector<std::string>& path);
  FatStatus make_dir(const std::vector<std::string>& path);
  // Removes an empty directory; `exists` when it holds anything.
  FatStatus remove_dir(const std::vector<std::string>& path);

  // Free clusters times the cluster size.
  std::uint64_t free_bytes() const;

  // Puts every open file's data into its entry, writes the FAT, the FSInfo
  // hint, and marks the volume clean, durably. False with `error` on failure.
  bool flush(std::string& error);

 private:
  struct Handle;
  struct Snapshot;
  FatWriter(BlockDevice& device, Clock clock);

  struct Lookup;
  int open_handle(const std::vector<std::string>& path, bool create, bool append, bool writable,
                  FatStatus& status);
  FatStatus find_parent(const std::vector<std::string>& path, FatEntry& parent, std::uint8_t name[11]);
  FatStatus remove_entry(const std::vector<std::string>& path, bool directory);
  bool look_in(const FatEntry& dir, const std::uint8_t name[11], Lookup& out);
  FatStatus make_room(const FatEntry& dir, Lookup& found);
  FatStatus new_entry(const FatEntry& dir, const std::uint8_t name[11], std::uint8_t attributes,
                      std::uint32_t cluster, std::uint64_t& offset);

  bool begin_change();
  bool write_bytes(std::uint64_t offset, const void* data, std::size_t count);
  bool flush_fat();
  std::uint32_t allocate();
  void free_chain(std::uint32_t first);
  bool commit(Handle& h);
  FatStatus take_over(Handle& h);
  bool cluster_at(Handle& h, std::uint32_t index, std::uint32_t& cluster);
  Handle* handle(int file);
  const Handle* handle(int file) const;

  BlockDevice& device_;
  Clock clock_;
  std::unique_ptr<FatVolume> volume_;
  FatTable table_;
  std::unique_ptr<FatClaims> claims_;  // the tree as checked at the open, until the first change
  bool dirty_ = false;                 // the volume is marked dirty
  std::vector<Handle> handles_;
  std::unique_ptr<Snapshot> snapshot_;
};

}  // namespace dosinst
