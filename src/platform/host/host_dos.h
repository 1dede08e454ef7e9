// The DOS machine on the host: drives are host directories, the
// distribution disks are host directories or disk images, the console is the
// one it is given.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/dosbox/dosbox_settings.h"
#include "platform/machine/dos_machine.h"
#include "platform/programs/start_machine.h"
#include "platform/view/program_view.h"

namespace dosinst {

struct HostDisk {
  bool has_label = false;
  // As given, at most 11 characters; for an archive that holds several
  // disks, their labels in set order, separated by commas.
  std::string label;
  std::string dir;  // host directory holding the disk's files, a disk image file or an archive
};

struct HostConfig {
  std::vector<std::pair<char, std::string>> drives;  // letter (upper case), host directory
  std::vector<HostDisk> disks;                       // empty: the host current directory, no label
  std::string set;  // --set: a folder or archive that holds the set, in place of `disks`
  char disk_drive = 'A';
  // The DOS environment: AUTOEXEC.BAT of drive C:, then `env` in order; or,
  // with `host_env`, the process environment, then `env`.
  std::vector<std::pair<std::string, std::string>> env;  // name upper-cased, value
  bool host_env = false;
  DosboxSettings dosbox;
  bool program_view = true;  // programs on the host see the folder drives through a copy-on-write view
};

class ProgramRouter;

// The host's factory of the DOS machine and what programs need of it: the
// drives and disks the command line names, the process environment; the
// starts themselves are a ProgramRouter's (`--programs`), which sees the
// machine as a StartMachine.
class HostDos : public DosMachine, public StartMachine {
 public:
  // Null, with `error` set, when the host cannot give this machine.
  // `console` must outlive the machine.
  static std::unique_ptr<HostDos> create(const HostConfig& config, Console& console, std::string& error);
  ~HostDos() override;

  int start_program(const char* path, const char* const* argv) override;
  int run_interpreter(const char* const* argv) override;
  void note(const std::string& line) override;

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
  bool last_start_in_emulator() const override { return last_start_in_dosbox(); }
  // The host directory of the current drive's current directory.
  std::string current_host_dir() override;
  // A descriptor of that directory (the caller closes it); -1 when the
  // drive has none.
  int current_dir_fd() override;
  // The environment of the DOS machine, for programs started in an emulator.
  const DosEnvironment& dos_environment() const override { return environment_; }
  // The process environment as dosinst was started: `NAME=VALUE` strings
  // with a null end.
  char* const* process_environment() override { return process_envp_.data(); }
  // With `--host-env`, the DOS environment as it stands; else the process
  // environment.
  char* const* host_program_environment() override;

  // The rest of what a started program needs (host_dos_start.cpp).
  Dos& dos() override { return *this; }
  bool host_path_of(const char* dos_path, std::string& host) override { return resolve(dos_path, host); }
  std::vector<StartDrive> start_drives() override;
  bool lend_disk(std::string& dir) override;
  void return_disk(const std::string& dir) override;
  bool program_view(const ProgramView*& view) override;
  bool next_start_viewed() override;
  void drop_view() override { drop_program_view(view_); }
  bool last_start_viewed() const override { return viewed_; }

  // The machine the installation sees (this one behind its log and its
  // progress): what a program changed through its view is applied through
  // it when the program ends, so that it is logged as the script's changes
  // are.
  void set_installation_dos(Dos& dos) { installation_ = &dos; }

  // The name each disk of the set is shown by: its path, or the archive and
  // the member.
  const std::vector<std::string>& disk_names() const { return disk_names_; }

 private:
  // Sets every drive aside before a start; false, said on standard error, when one could not be written.
  bool drives_set_aside();
  explicit HostDos(Console& console);
  // A start's copy-on-write view, applied (or dropped) when it has ended;
  // the status the start then counts as.
  int finish_view(const char* program, int status);
  // Says on standard error why the view of a start cannot be made; false.
  bool say_no_view();
  void view_drives(std::vector<std::pair<char, std::string>>& folders, std::vector<std::string>& apart,
                   bool& whole);
  bool views_work(bool& works);
  std::unique_ptr<ProgramRouter> programs_;
  Dos* installation_ = nullptr;
  bool program_view_ = true;  // false: programs see the drives directly (--no-program-view)
  int view_works_ = -1;       // whether bubblewrap makes views here: -1 not yet known
  std::string bwrap_;
  ProgramView view_;
  bool view_whole_ = false;  // the view covers every drive the program may change
  bool viewed_ = false;      // the last start saw every drive it may change through a view
  std::vector<std::string> process_env_;
  std::vector<char*> process_envp_;
  bool host_env_ = false;  // the DOS environment was taken from the process environment
  std::vector<std::string> program_env_;
  std::vector<char*> program_envp_;
  std::vector<std::string> disk_names_;
};

}  // namespace dosinst
