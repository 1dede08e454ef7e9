// A drive that is members of an archive: a folder of the archive (or the
// whole of it) as one read-only disk, each file read from the store that
// the archive's reading filled (archive/member_store.h). Nothing is
// unpacked into a host folder by name; a started program sees a copy.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/archive/archive_reader.h"
#include "platform/drives/drive_kinds.h"
#include "platform/machine/drive.h"

namespace dosinst {

class MemberDrive : public Drive {
 public:
  // The members of `contents` below the folder `root` ("" for all of them),
  // from the archive file `archive`, whose labels are `labels`. `owner`
  // keeps `contents` alive.
  MemberDrive(const ArchiveContents& contents, const std::string& root, const std::string& archive,
              std::vector<std::string> labels, std::shared_ptr<const void> owner);

  bool resolve(const DriveParts& parts, DriveParts& matched) override;
  bool is_dir(const DriveParts& parts) override;

  int open(const DriveParts& parts, OpenMode mode) override;
  long read(int file, void* buffer, std::size_t count) override;
  long write(int, const void*, std::size_t) override { return 0; }
  bool truncate(int) override { return false; }
  bool close(int file) override;
  bool identity(int file, FileIdentity& out) override;
  bool file_size(int file, std::uint64_t& bytes) override;

  bool remove(const DriveParts&) override { return false; }
  bool make_dir(const DriveParts&) override { return false; }
  bool free_space(std::uint64_t& bytes) override {
    bytes = 0;
    return true;
  }

  bool host_path(const DriveParts&, std::string&) override { return false; }
  bool lent_as_copy() const override { return true; }
  bool copy_out(const std::string& dir, std::string& error) override;
  std::string host_root() const override { return archive_; }
  std::vector<std::string> labels() override { return labels_; }

 private:
  struct Node {
    std::string name;
    bool directory = true;
    MemberStore* data = nullptr;  // of a file
    std::vector<std::size_t> children;
  };
  struct OpenMember {
    std::size_t node = 0;
    std::uint64_t offset = 0;
    bool open = false;
  };
  // The node `parts` names, or -1.
  long find(const DriveParts& parts) const;
  // The child of `dir` that `name` names: the written spelling, else the
  // first in byte order that matches without regard to case, else the same
  // for its 8.3 cut; -1 for none.
  long child(std::size_t dir, const std::string& name) const;
  std::size_t add_path(const std::string& path, bool directory);
  bool copy_node(std::size_t node, Drive& to, DriveParts& at, std::string& error);
  OpenMember* file_of(int file);

  std::vector<Node> nodes_;  // 0 is the root
  std::string archive_;
  std::vector<std::string> labels_;
  std::shared_ptr<const void> owner_;
  std::vector<OpenMember> files_;
};

// The disks of the archive or ISO 9660 image `path`, in set order (see
// archive/set_source.h): an image member an image drive, a folder or the
// one disk a MemberDrive. False, with `error` naming the archive and the
// member, for an archive that cannot be read whole or a disk that does not
// open.
bool open_archive_disks(const std::string& path, std::vector<OpenedDisk>& out, std::string& error);

}  // namespace dosinst
