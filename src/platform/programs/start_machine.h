// What starting a program needs of the DOS machine: its files through
// `Dos`, the host places of its paths and drives, its environments, and
// the disk in the drive lent as a host folder when a program cannot read
// it where it is.
#pragma once

#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/dos_environment.h"
#include "platform/machine/drive.h"
#include "platform/view/program_view.h"

namespace dosinst {

// One drive as a started program is shown it.
struct StartDrive {
  char letter = 'C';      // upper case
  std::string host_root;  // the host directory of its root, or the image file of an image drive
  // Its current directory: components from the root, as the drive holds
  // them.
  std::vector<std::string> cwd;
  bool disk_drive = false;  // the drive the distribution disks are put into
  // The disk drive's disk: its label as the set gives it, and, when its
  // files are lent as a folder (see `lend_disk`), the labels its own root
  // holds.
  bool has_label = false;
  std::string label;
  bool lent = false;
  std::vector<std::string> lent_labels;
  // The disk's files reach a program only as a copy: they are no host
  // files and no image that an emulator can mount as it is (a decoded
  // ImageDisk or TeleDisk image, a disk of an archive).
  bool copy_only = false;
  // A drive that is a disk image written in place (host_root its file).
  bool written_image = false;
  DriveImage image;
};

class StartMachine {
 public:
  virtual ~StartMachine() = default;

  // The machine itself, for reading program files and asking about drives.
  virtual Dos& dos() = 0;
  // The host path that a DOS path names; false for an invalid drive, a
  // path that would leave its drive, or a drive whose files are not host
  // files.
  virtual bool host_path_of(const char* dos_path, std::string& host) = 0;
  // Whether `dos_path` names a file (not a directory) on a valid drive;
  // `parts` receives its components as the drive holds them, `drive_out`
  // its drive number.
  virtual bool find_file(const char* dos_path, std::vector<std::string>& parts, int& drive_out) = 0;
  // The host directory of the current drive's current directory, and a
  // descriptor of it (the caller closes it; -1 when the drive has none).
  virtual std::string current_host_dir() = 0;
  virtual int current_dir_fd() = 0;
  // Every valid drive, in letter order.
  virtual std::vector<StartDrive> start_drives() = 0;
  // The DOS machine's environment, for programs started in an emulator.
  virtual const DosEnvironment& dos_environment() const = 0;
  // The process environment as dosinst was started, for the emulator's own
  // process: `NAME=VALUE` strings with a null end.
  virtual char* const* process_environment() = 0;
  // The environment of a program started on the host, in the same form: the
  // process environment, or, where the DOS environment was taken from it, the
  // DOS environment as it stands now (values that SET upper-cased included).
  // Valid until the next call.
  virtual char* const* host_program_environment() = 0;
  // When the disk in the drive is one whose files are not host files (an
  // image), its files are copied into a new private host folder `dir`,
  // which is the disk drive until `return_disk`; `dir` stays empty for a
  // disk that needs no lending. False, the reason on standard error, when
  // the files could not be copied.
  virtual bool lend_disk(std::string& dir) = 0;
  virtual void return_disk(const std::string& dir) = 0;
  // The copy-on-write view the program about to start sees the writable
  // folder drives through (program_view.h): made at the first call of a
  // start, applied by the machine when the start has returned. `view` is
  // null when there is none (not wanted, not possible on this host): the
  // program then changes the drives directly. False, said on standard
  // error, when it should be made and cannot: the start fails. A starter
  // asks for it only when it can show the program the view.
  virtual bool program_view(const ProgramView*& view) {
    view = nullptr;
    return true;
  }
  // Drops this start's view unapplied, before dosinst ends on a signal.
  virtual void drop_view() {}
};

}  // namespace dosinst
