// The DOS machine on a POSIX host: drives are host directories, the
// distribution disks are host directories or disk images, the console is the
// one it is given. Each drive is a Drive (drive.h); the handles, the current
// directories and the label search are kept here, above them.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos.h"
#include "platform/dos_environment.h"
#include "platform/dosbox/dosbox_settings.h"
#include "platform/host/drive.h"
#include "platform/programs/start_machine.h"

namespace dosinst {

struct HostDisk {
  bool has_label = false;
  std::string label;  // as given, at most 11 characters
  std::string dir;    // host directory holding the disk's files, or a disk image file
};

struct HostConfig {
  std::vector<std::pair<char, std::string>> drives;  // letter (upper case), host directory
  std::vector<HostDisk> disks;                       // empty: the host current directory, no label
  char disk_drive = 'A';
  // The DOS environment: AUTOEXEC.BAT of drive C:, then `env` in order; or,
  // with `host_env`, the process environment, then `env`.
  std::vector<std::pair<std::string, std::string>> env;  // name upper-cased, value
  bool host_env = false;
  DosboxSettings dosbox;
};

class ProgramRouter;

// Programs are started by a ProgramRouter (`--programs`), which sees the
// machine as a StartMachine.
class HostDos : public Dos, public StartMachine {
 public:
  // Null, with `error` set, when the host cannot give this machine.
  // `console` must outlive the machine.
  static std::unique_ptr<HostDos> create(const HostConfig& config, Console& console, std::string& error);
  ~HostDos() override;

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
  void expect(const Question& question) override;

  bool get_env(const char* name, std::string& value) override;
  void set_env(const char* name, const std::string& value) override;

  int start_program(const char* path, const char* const* argv) override;
  int run_interpreter(const char* const* argv) override;

  // A DOS path as a host path; false for an invalid drive or a path that
  // would leave its drive's directory. Each component is the host entry of
  // its whole name, else of its 8.3 cut; a missing one is its cut. `parts`
  // receives the components as matched on the host.
  bool resolve(const char* dos_path, std::string& host_path, std::vector<std::string>* parts = nullptr,
               int* drive_out = nullptr);
  // Whether `dos_path` names a file (not a directory) on a valid drive, on
  // a host folder or in an image; `parts` receives its components as the
  // drive holds them, `drive_out` its drive number.
  bool find_file(const char* dos_path, std::vector<std::string>& parts, int& drive_out) override;
  // Whether the last program started ran in DOSBox rather than on the host.
  bool last_start_in_dosbox() const;
  // Whether a disk of the set carries the label `wanted` (in search form).
  bool has_disk(const char* wanted);
  // The host directory of the current drive's current directory.
  std::string current_host_dir() override;
  // A descriptor of that directory (the caller closes it); -1 when the
  // drive has none.
  int current_dir_fd() override;
  // After a started program: what the drives know of their names is read
  // again.
  void forget_names();
  // The environment of the DOS machine, for programs started in an emulator.
  const DosEnvironment& dos_environment() const override { return environment_; }
  // The process environment as dosinst was started, for programs started on
  // the host: `NAME=VALUE` strings with a null end.
  char* const* process_environment() override { return process_envp_.data(); }

  // The rest of what a started program needs (host_dos_start.cpp).
  Dos& dos() override { return *this; }
  bool host_path_of(const char* dos_path, std::string& host) override { return resolve(dos_path, host); }
  std::vector<StartDrive> start_drives() override;
  bool lend_disk(std::string& dir) override;
  void return_disk(const std::string& dir) override;

 private:
  HostDos();
  // The drive number and the components from its root that `dos_path` names,
  // "." and ".." applied, as written; null for an invalid drive.
  Drive* locate(const char* dos_path, DriveParts& parts, int* drive_out = nullptr);
  struct DriveSlot {
    std::shared_ptr<Drive> drive;  // null: no such drive
    DriveParts cwd;                // as matched on the drive
  };
  struct Disk {
    bool has_label = false;
    std::string label;
    std::shared_ptr<Drive> drive;
  };
  struct OpenFile {
    std::shared_ptr<Drive> drive;  // null: a free handle
    int file = -1;
  };
  OpenFile* open_file_of(int handle);
  int find_disk(const char* wanted);  // the index of the disk labelled `wanted`, or -1
  DriveSlot drives_[26];
  std::vector<Disk> disks_;
  std::size_t disk_in_drive_ = 0;
  int disk_drive_ = 1;
  std::unique_ptr<ProgramRouter> programs_;
  std::vector<OpenFile> files_;
  std::size_t label_next_ = 0;
  Console* console_ = nullptr;
  DosEnvironment environment_;
  std::vector<std::string> process_env_;
  std::vector<char*> process_envp_;
};

}  // namespace dosinst
