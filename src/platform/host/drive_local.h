// A drive that is a host folder. A path resolves entry by entry: the host
// entry of its whole name, else of its 8.3 cut; a symbolic link leads only
// to places inside the folder.
#pragma once

#include <memory>
#include <string>

#include "platform/host/drive.h"

namespace dosinst {

class LocalDrive : public Drive {
 public:
  // Null, with `error` set, when `dir` is not a directory.
  static std::unique_ptr<LocalDrive> open(const std::string& dir, std::string& error);

  bool resolve(const DriveParts& parts, DriveParts& matched) override;
  bool is_dir(const DriveParts& parts) override;

  int open(const DriveParts& parts, OpenMode mode) override;
  long read(int file, void* buffer, std::size_t count) override;
  long write(int file, const void* buffer, std::size_t count) override;
  bool truncate(int file) override;
  bool close(int file) override;
  bool identity(int file, FileIdentity& out) override;

  bool remove(const DriveParts& parts) override;
  bool make_dir(const DriveParts& parts) override;
  bool free_space(std::uint64_t& bytes) override;

  bool host_path(const DriveParts& parts, std::string& host) override;
  std::string host_root() const override { return root_; }
  std::vector<std::string> labels() override { return {}; }

 private:
  explicit LocalDrive(std::string root) : root_(std::move(root)) {}
  // The host path of `parts`, and the components as matched on the host.
  bool resolve_host(const DriveParts& parts, std::string& host, DriveParts* matched);
  // Whether the entry `parts` names, at `host`, exists or may be created
  // under its written name.
  bool may_create(const DriveParts& parts, const std::string& host);

  std::string root_;  // real path, no trailing slash
};

}  // namespace dosinst
