// The DOS machine of the unit tests: the real machine (DosMachine) over
// memory drives (memory_drive.h), with a console and programs held in
// memory, and failures that can be staged on demand.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine/dos_machine.h"
#include "support/memory_drive.h"

namespace dosinst::testing {

// Standard input and output in memory.
struct MemoryConsole : Console {
  std::string input;
  std::size_t input_pos = 0;
  std::string output;
  int discards = 0;

  void write(const char* data, std::size_t count) override { output.append(data, count); }
  void flush() override {}
  bool read_line(std::string& line) override;
  void discard() override { ++discards; }
  int read_key() override;
};

class MemoryDos : public MemoryConsole, public DosMachine {
 public:
  using Volume = MemoryDrive;

  MemoryDos() : DosMachine(static_cast<MemoryConsole&>(*this)) {}

  // Staging.
  void add_drive(char letter);                    // an empty hard disk
  int add_disk(std::vector<std::string> labels);  // a distribution disk; the first is in the drive
  MemoryDrive& drive_volume(char letter);         // the drive, or the disk in it
  MemoryDrive& disk(int index) { return *disks_memory_[static_cast<std::size_t>(index)]; }
  void insert_disk(int index) { DosMachine::insert_disk(static_cast<std::size_t>(index)); }
  int disk_in_drive() const { return static_cast<int>(DosMachine::disk_in_drive()); }
  void put_file(const std::string& path, const std::string& data);  // creates parent directories
  void put_dir(const std::string& path);
  std::optional<std::string> file(const std::string& path);  // the content, or none
  bool is_dir(const std::string& path);
  // The value of a variable of the DOS environment, "" when it is not set.
  std::string env(const char* name);
  // Failures of the file `path` (a full DOS path): every open, a read past
  // `bytes`, the close.
  void fail_open(const std::string& path);
  void fail_read_after(const std::string& path, long bytes);
  void fail_close(const std::string& path);
  int open_handles();

  std::vector<std::vector<std::string>>
      started;  // argv of every start; "interpreter" first for the interpreter
  int start_result = 0;

  using DosMachine::read_key;
  using DosMachine::read_line;
  int start_program(const char* path, const char* const* argv) override;
  int run_interpreter(const char* const* argv) override;

 private:
  // The drive `path` lies on and its key there; null for an invalid drive.
  MemoryDrive* place(const std::string& path, std::string& key);
  std::map<int, std::shared_ptr<MemoryDrive>> drives_memory_;
  std::deque<std::shared_ptr<MemoryDrive>> disks_memory_;
};

}  // namespace dosinst::testing
