// A drive held in memory, for the unit tests: entries by their upper-case
// names, labels, free space, and failures staged on demand (opens, reads
// past a count, closes, a disk that fills up). The machine above it is the
// real one (DosMachine): only the drive is pretended.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/machine/drive.h"

namespace dosinst::testing {

class MemoryDrive : public Drive {
 public:
  struct Node {
    bool dir = false;
    std::string data;
    std::uint32_t attributes = 0644;
    std::uint64_t id = 0;
    std::int64_t modified = 0;  // nanoseconds since 1970
  };
  // Entries by key: upper-case components joined by '\'.
  std::map<std::string, Node> nodes;
  std::vector<std::string> volume_labels;  // label entries in search order (search form)
  std::uint64_t free = 1u << 30;
  std::optional<std::uint64_t> room;  // bytes that still fit; writes beyond are short
  bool read_only = false;             // every change fails, as on a write-protected disk

  // Staged failures, by key.
  std::set<std::string> fail_open;              // every open fails
  std::map<std::string, long> fail_read_after;  // a read past this many bytes fails
  std::set<std::string> fail_close;             // closing fails

  // The key of `parts` as the drive matches them.
  std::string key_of(const DriveParts& parts);
  void put_file(const std::string& key, const std::string& data);  // creates parent directories
  void put_dir(const std::string& key);
  int open_files() const;

  bool resolve(const DriveParts& parts, DriveParts& matched) override;
  bool is_dir(const DriveParts& parts) override;
  int open(const DriveParts& parts, OpenMode mode) override;
  long read(int file, void* buffer, std::size_t count) override;
  long write(int file, const void* buffer, std::size_t count) override;
  bool truncate(int file) override;
  bool close(int file) override;
  bool identity(int file, FileIdentity& out) override;
  bool file_size(int file, std::uint64_t& bytes) override;
  bool attributes(int file, std::uint32_t& bits) override;
  bool set_attributes(int file, std::uint32_t bits) override;
  bool stamp(int file, FileStamp& out) override;
  bool set_stamp(int file, const FileStamp& stamp) override;
  bool remove(const DriveParts& parts) override;
  bool make_dir(const DriveParts& parts) override;
  bool remove_dir(const DriveParts& parts, std::string& why) override;
  bool free_space(std::uint64_t& bytes) override;
  bool host_path(const DriveParts&, std::string&) override { return false; }
  std::string host_root() const override { return "memory"; }
  std::vector<std::string> labels() override { return volume_labels; }

 private:
  struct Handle {
    bool open = false;
    std::string key;
    std::size_t pos = 0;
    long read_total = 0;
    bool append = false;
    bool writable = false;
  };
  Handle* handle(int file);
  bool parent_dir(const std::string& key);
  std::vector<Handle> handles_;
  std::uint64_t next_id_ = 1;
};

}  // namespace dosinst::testing
