// A drive that is a host folder. The drive holds a descriptor of its folder
// and walks every path from it one entry at a time: the host entry of a
// component's whole name, else of its 8.3 cut; a symbolic link is read and
// followed only to places inside the folder. The last step (open, create,
// delete, directory creation) acts on the descriptor of the directory that
// holds the entry, so no check can be raced.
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
  void forget_names() override { indexes_.clear(); }
  std::string host_root() const override { return root_; }
  std::vector<std::string> labels() override { return {}; }

  // Walks, for the implementation: the directories from the root down to
  // the one that holds the entry a path names.
  struct Walk;

 private:
  LocalDrive(std::string root, int root_fd);

  // The names of one directory, by their folded spelling, each list in byte
  // order; valid while the directory's change time is `changed`.
  struct NameIndex {
    timespec changed{};
    std::unordered_map<std::string, std::vector<std::string>> names;
  };
  using DirKey = std::pair<std::uint64_t, std::uint64_t>;  // device, inode

  bool walk(const DriveParts& parts, Walk& out);
  enum class Step { dir, entry, missing, outside };
  Step follow(Walk& walk, const std::string& name, bool last, int& depth, std::string& entry);
  // The entry of directory `dir` that `name` names: the written spelling,
  // else the first entry in byte order that matches without regard to case.
  std::string find_name(int dir, const std::string& name);
  NameIndex* index_of(int dir);
  // Before and after a change of our own to `name` in `dir`.
  bool index_current(int dir);
  void note_change(int dir, bool was_current, const std::string& name, bool added);

  std::string root_;  // real path, no trailing slash
  int root_fd_;
  std::vector<std::string> root_parts_;
  std::map<DirKey, NameIndex> indexes_;
};

}  // namespace dosinst
