// The DOS machine over its drives: the handles, the current directories,
// the label search and the swapping of distribution disks, the DOS
// environment and the console, each drive a Drive (drive.h). It knows nothing
// of the host: the host's factory (host_dos.h) and the tests' memory machine
// give it its drives and start its programs.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/dos_environment.h"
#include "platform/machine/drive.h"

namespace dosinst {

class DosMachine : public Dos {
 public:
  // `console` must outlive the machine.
  explicit DosMachine(Console& console) : console_(&console) {}
  ~DosMachine() override;
  DosMachine(const DosMachine&) = delete;
  DosMachine& operator=(const DosMachine&) = delete;

  // Building the machine. A drive letter is upper case; the first disk
  // added is in the disk drive.
  void set_drive(char letter, std::shared_ptr<Drive> drive);
  void set_disk_drive(char letter) { disk_drive_ = letter - 'A' + 1; }
  void add_disk(bool has_label, const std::string& label, std::shared_ptr<Drive> drive);
  // Puts disk `index` into the disk drive, as a disk prompt answered for it would.
  void insert_disk(std::size_t index);
  std::size_t disk_in_drive() const { return disk_in_drive_; }
  std::size_t disk_count() const { return disks_.size(); }
  // The labels a label search reports on disk `index`: the one it was given, else its own.
  std::vector<std::string> labels_of_disk(std::size_t index);
  DosEnvironment& environment() { return environment_; }

  int current_drive() override;
  bool drive_valid(const char* letter_colon) override;
  bool free_space(int drive, std::uint64_t& bytes) override;
  bool change_dir(const char* path) override;
  bool make_dir(const char* path) override;
  bool remove_dir(const char* path) override;

  bool label_find_first(LabelRecord& record) override;
  bool label_find_next(LabelRecord& record) override;
  void change_disk(const char* wanted) override;

  int open_file(const char* path, OpenMode mode) override;
  long read_file(int handle, void* buffer, std::size_t count) override;
  long write_file(int handle, const void* buffer, std::size_t count) override;
  bool truncate_file(int handle) override;
  bool close_file(int handle) override;
  bool same_file(int handle_a, int handle_b) override;
  bool file_size(int handle, std::uint64_t& bytes) override;
  bool delete_file(const char* path) override;
  long transfer(int source, int dest, std::size_t count) override;
  // The host descriptor of an open file, -1 when it is no host file.
  int host_descriptor(int handle);

  void write_out(const char* data, std::size_t count) override;
  bool read_line(std::string& line) override;
  void discard_input() override;
  int read_key() override;
  void question_asked(const Question& question) override;

  bool get_env(const char* name, std::string& value) override;
  void set_env(const char* name, const std::string& value) override;

  // The drive that `dos_path` lies on and the components from its root, "."
  // and ".." applied, as written; `drive_out` its number. Null for an
  // invalid drive.
  Drive* locate(const char* dos_path, DriveParts& parts, int* drive_out = nullptr);
  // The drive of number `number` (1 = A), null when there is none.
  Drive* drive(int number);
  // Whether a disk of the set carries the label `wanted` (in search form).
  bool has_disk(const char* wanted);
  // After a started program: what the drives know of their names is read
  // again.
  void forget_names();
  // Before a program is started: what the drives hold in memory is written
  // out and dropped (see Drive::set_aside). False, with `error`, when a
  // drive could not write it.
  bool set_aside_drives(std::string& error);
  // Whether the last program started ran in an emulator (DOSBox) rather
  // than on the host.
  virtual bool last_start_in_emulator() const { return false; }
  // Whether the last program started saw every drive it may change through
  // a copy-on-write view, so that all it changed went through this
  // machine's (and its decorators') own calls when it ended.
  virtual bool last_start_viewed() const { return false; }
  // Whether the next program started will see every drive it may change
  // through a copy-on-write view (as last_start_viewed will then say).
  virtual bool next_start_viewed() { return false; }

 protected:
  struct DriveSlot {
    std::shared_ptr<Drive> drive;  // null: no such drive
    DriveParts cwd;                // as matched on the drive
  };
  struct Disk {
    bool has_label = false;
    std::string label;
    std::shared_ptr<Drive> drive;
  };
  DriveSlot drives_[26];
  std::vector<Disk> disks_;
  std::size_t disk_in_drive_ = 0;
  int disk_drive_ = 1;
  Console* console_;
  DosEnvironment environment_;

 private:
  struct OpenFile {
    std::shared_ptr<Drive> drive;  // null: a free handle
    int file = -1;
  };
  OpenFile* open_file_of(int handle);
  int find_disk(const char* wanted);  // the index of the disk labelled `wanted`, or -1
  std::vector<OpenFile> files_;
  std::size_t label_next_ = 0;
};

}  // namespace dosinst
