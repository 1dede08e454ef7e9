// An in-memory DOS machine for unit tests: drives, disks, console and
// environment held in memory, with failures that can be staged on demand.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/dos.h"

namespace dosinst::testing {

class MemoryDos : public Dos {
 public:
  struct Node {
    bool dir = false;
    std::string data;
  };
  struct Volume {
    std::map<std::string, Node> nodes;  // key: upper-case components joined by '\'
    std::vector<std::string> labels;    // label entries in search order (search form)
    std::uint64_t free = 1u << 30;
    std::optional<std::uint64_t> room;  // bytes that still fit; writes beyond are short
  };

  MemoryDos();

  // Staging.
  void add_drive(char letter);                    // an empty hard disk
  int add_disk(std::vector<std::string> labels);  // a distribution disk; the first is in the drive
  Volume& drive_volume(char letter);
  Volume& disk(int index) { return disks_[static_cast<std::size_t>(index)]; }
  void put_file(const std::string& path, const std::string& data);  // creates parent directories
  void put_dir(const std::string& path);
  std::optional<std::string> file(const std::string& path);  // the content, or none
  bool is_dir(const std::string& path);

  std::set<std::string> fail_open;              // paths whose every open fails
  std::map<std::string, long> fail_read_after;  // a read past this many bytes fails
  std::set<std::string> fail_close;             // closing a handle of this file fails
  std::string input;                            // standard input
  std::size_t input_pos = 0;
  std::string output;  // standard output
  int discards = 0;
  std::map<std::string, std::string> env;
  std::vector<std::vector<std::string>>
      started;  // argv of every start; "interpreter" first for the interpreter
  int start_result = 0;
  int disk_in_drive = 0;
  bool disk_write_protected = true;  // as on the host: writes onto the disk drive fail

  // Dos.
  int current_drive() override;
  bool drive_valid(const char* letter_colon) override;
  bool free_space(int drive, std::uint64_t& bytes) override;
  bool change_dir(const char* path) override;
  bool make_dir(const char* path) override;
  bool label_find_first(LabelRecord& record) override;
  bool label_find_next(LabelRecord& record) override;
  void change_disk(const char* wanted) override;
  int open_file(const char* path, OpenMode mode) override;
  long read_file(int handle, void* buffer, std::size_t count) override;
  long write_file(int handle, const void* buffer, std::size_t count) override;
  bool truncate_file(int handle) override;
  bool close_file(int handle) override;
  bool same_file(int handle_a, int handle_b) override;
  bool delete_file(const char* path) override;
  void write_out(const char* data, std::size_t count) override;
  bool read_line(std::string& line) override;
  void discard_input() override;
  int read_key() override;
  bool get_env(const char* name, std::string& value) override;
  void set_env(const char* name, const std::string& value) override;
  int start_program(const char* path, const char* const* argv) override;
  int run_interpreter(const char* const* argv) override;

  int open_handles() const;

 private:
  struct Place {
    Volume* volume = nullptr;
    int drive = 0;
    std::vector<std::string> parts;  // upper case, as matched
    std::string leaf;                // the last component as written
    std::string key;
    std::string parent;
  };
  bool write_protected(const Place& place) const;
  struct Handle {
    bool open = false;
    Volume* volume = nullptr;
    std::string key;
    std::string path;  // the key with its drive, for staged failures
    std::size_t pos = 0;
    long read_total = 0;
    bool append = false;
    bool writable = false;
  };
  bool locate(const char* path, Place& place);
  Volume* volume_of(int drive);
  Handle* handle(int h);

  std::string canonical(const std::string& path);
  bool staged(const std::set<std::string>& paths, const std::string& canonical_path);

  std::map<int, Volume> drives_;  // hard disks by drive number
  std::deque<Volume> disks_;
  std::map<int, std::vector<std::string>> cwd_;
  int disk_drive_ = 1;
  std::vector<Handle> handles_;
};

}  // namespace dosinst::testing
