// A drive that is a host folder. The drive holds a descriptor of its folder
// and walks every path from it one entry at a time: the host entry of a
// component's whole name, else of its 8.3 cut; a symbolic link is read and
// followed only to places inside the folder. The last step (open, create,
// delete, directory creation) acts on the descriptor of the directory that
// holds the entry, so no check can be raced.
//
// The directories of the last walk stay open, so that the next path through
// them need not be walked step by step again: before they are used, the
// kernel walks their host names once more from the drive's folder, refusing
// any link and any step out of it, and must end at the same directory
// (device and inode). Where one of them was found by its folded or cut name,
// each is looked at in the one above instead (device and inode again), and
// that name is looked up again through the name index of the directory
// above it. Where the kernel cannot walk so, each is looked at as well;
// and so are one or two of them, which costs fewer calls than the kernel's
// walk.
//
// An open takes the last step by the open itself where its answer is the
// look's: a file to read by its written name, else (no such entry, or a
// link) by the look; a file to create, when the name index of its
// directory is current, by the index and an exclusive create (an entry that
// is there after all is looked at). What the open saw of the file (its
// identity, and its size until it is used) answers the questions asked
// right after it.
#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/machine/drive.h"

namespace dosinst {

class LocalDrive : public Drive {
 public:
  // Null, with `error` set, when `dir` is not a directory.
  static std::unique_ptr<LocalDrive> open(const std::string& dir, std::string& error);
  ~LocalDrive() override;
  LocalDrive(const LocalDrive&) = delete;
  LocalDrive& operator=(const LocalDrive&) = delete;

  bool resolve(const DriveParts& parts, DriveParts& matched) override;
  bool is_dir(const DriveParts& parts) override;

  int open(const DriveParts& parts, OpenMode mode) override;
  long read(int file, void* buffer, std::size_t count) override;
  long write(int file, const void* buffer, std::size_t count) override;
  bool truncate(int file) override;
  bool close(int file) override;
  bool identity(int file, FileIdentity& out) override;
  long transfer(int file, Drive& to, int to_file, std::size_t count) override;
  int host_descriptor(int file) override { return file; }
  bool file_size(int file, std::uint64_t& bytes) override;
  bool attributes(int file, std::uint32_t& bits) override;
  bool set_attributes(int file, std::uint32_t bits) override;
  bool stamp(int file, FileStamp& out) override;
  bool set_stamp(int file, const FileStamp& stamp) override;
  bool put_back(const DriveParts& parts, Drive& store, const std::string& name,
                const KeptAttributes& attributes) override;

  bool remove(const DriveParts& parts) override;
  bool make_dir(const DriveParts& parts) override;
  bool remove_dir(const DriveParts& parts, std::string& why) override;
  bool free_space(std::uint64_t& bytes) override;

  bool host_path(const DriveParts& parts, std::string& host) override;
  int open_dir(const DriveParts& parts) override;
  void forget_names() override;
  std::string host_root() const override { return root_; }
  std::vector<std::string> labels() override { return {}; }

  // Walks, for the implementation: the directories from the root down to
  // the one that holds the entry a path names.
  struct Walk;
  // A look at one entry: what the host says of it, when it is there.
  struct Look;

 private:
  LocalDrive(std::string root, int root_fd, std::pair<std::uint64_t, std::uint64_t> root_key);

  // The names of one directory, by their folded spelling, each list in byte
  // order; valid while the directory's change time is `changed`.
  struct NameIndex {
    timespec changed{};
    std::unordered_map<std::string, std::vector<std::string>> names;
  };
  using DirKey = std::pair<std::uint64_t, std::uint64_t>;  // device, inode

  // Without `to_the_end`, the walk stops before the last component, for
  // the caller to take it (by `step`).
  bool walk(const DriveParts& parts, Walk& out, bool to_the_end = true);
  // One component, `parts[i]`, from out.top(); false when it leads out.
  bool step(const DriveParts& parts, std::size_t i, Walk& out);
  // The last step of an open by the open; LOOK_FIRST where the entry must
  // be looked at first.
  int open_at_once(Walk& walk, const std::string& component, OpenMode mode);
  int open_looked(Walk& walk, const DriveParts& parts, OpenMode mode);
  // How many leading directories of `parts` the walk can take from the
  // directories of the last one, checked as the comment at the top says.
  std::size_t reuse_dirs(const DriveParts& parts, Walk& out);
  bool same_chain(std::size_t count, bool each);
  void keep_dirs(const DriveParts& parts, Walk& walk);
  void drop_dirs(std::size_t from);
  enum class Step { dir, entry, missing, outside };
  // `seen`: the entry as just looked at, or null.
  Step follow(Walk& walk, const std::string& name, bool last, int& depth, std::string& entry,
              const Look* seen);
  // The entry of directory `dir` that `name` names: the written spelling,
  // else the first entry in byte order that matches without regard to case.
  std::string find_name(int dir, const std::string& name, Look& look);
  std::string match_name(int dir, const std::string& component, Look& look);
  NameIndex* index_of(int dir);
  // The index of `dir` where it still holds every entry, else null.
  NameIndex* current_index(int dir);
  // Before and after a change of our own to `name` in `dir`.
  bool index_current(int dir);
  void note_change(int dir, bool was_current, const std::string& name, bool added);

  // What an open saw of a file, by descriptor.
  struct OpenedFile {
    bool known = false;  // `key` is the file's
    DirKey key;
    bool size_current = false;  // `size` still holds: nothing read or written since
    std::uint64_t size = 0;
  };
  OpenedFile* opened_of(int file);
  void remember(int file, DirKey key, std::uint64_t size);
  void used(int file);

  std::string root_;  // real path, no trailing slash
  int root_fd_;
  DirKey root_key_;
  std::vector<std::string> root_parts_;
  std::map<DirKey, NameIndex> indexes_;

  // A directory of the last walk: the path's component, its host entry in
  // the directory above (the root for the first), and the open directory.
  struct KeptDir {
    std::string component;
    std::string name;
    int fd;
    DirKey key;
  };
  std::vector<KeptDir> kept_;
  std::vector<OpenedFile> opened_;
  int lent_ = 0;             // walks that use kept directories now
  bool kernel_walk_ = true;  // the kernel can walk a path beneath a directory
};

}  // namespace dosinst
