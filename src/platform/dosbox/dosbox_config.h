// The configuration file of one DOSBox start: the machine, the drives as the
// installer has them, the DOS environment and the one command to run.
#pragma once

#include <string>
#include <vector>

namespace dosinst {

// The largest image that DOSBox mounts as a floppy: 2.88 MB. It cannot mount
// a larger volume without a partition table at all.
constexpr unsigned long DOSBOX_FLOPPY_BYTES_MAX = 2880UL * 1024;

struct DosboxDrive {
  char letter = 'C';       // upper case
  std::string host_path;   // absolute: a directory, or a floppy image
  bool image = false;      // host_path is a floppy image file
  bool read_only = false;  // DOSBox may not change it (the disk in the disk drive)
  // A folder seen through a copy-on-write view: what DOSBox changes in it
  // goes to the upper directory (the overlay's work directory beside it),
  // the folder stays as it is. Empty: DOSBox changes the folder itself.
  std::string view_upper;
  std::string view_work;
  // host_path is a partitioned hard-disk image: its geometry as DOSBox
  // takes it (bytes a sector, sectors a track, heads, cylinders).
  bool hard_disk = false;
  unsigned geometry[4] = {512, 63, 16, 0};
  bool has_label = false;  // a directory's volume label
  std::string label;
  // The drive's current directory: components from the root, each a DOS
  // name as DOSBox shows it.
  std::vector<std::string> cwd;
};

// What runs: a program file with its arguments (EXECUTE), or a command line
// for DOSBox's command interpreter (RUN).
struct DosboxCommand {
  bool command_line = false;
  std::string program;  // X:\DIR\NAME.EXT; for a command line, the line
  bool batch = false;   // the program is a batch file
  std::vector<std::string> arguments;
};

struct DosboxStart {
  std::string machine = "svga_s3";
  std::vector<DosboxDrive> drives;
  char current_drive = 'A';
  std::vector<std::string> environment;  // NAME=VALUE, in order
  DosboxCommand command;
  // For what runs beside the program (a resident program that shows its
  // screen elsewhere, say): lines of the [serial] section, such as
  // "serial1=nullmodem server:127.0.0.1 port:5000" (a port they do not set
  // stays disabled), and commands of [autoexec] run right before the
  // command, written as they are.
  std::vector<std::string> serial;
  std::vector<std::string> before_command;
};

// The name of the file that the configuration makes DOSBox write into its
// private directory once its command interpreter is about to run the
// command: its presence shows that DOSBox got that far.
extern const char* const DOSBOX_STARTED_FILE;
// The drive letter at which the private directory is mounted for that, as
// long as it takes; 0 when every letter is taken and there is no such file.
char dosbox_marker_drive(const DosboxStart& start);

// The configuration text for `start`, with `private_dir` (absolute) as the
// directory of everything DOSBox itself would keep. False, with `error`
// saying why in one line, when DOSBox cannot be given this start (a host
// path or a word it cannot take). `notes` receives a line for each thing
// that does not reach the program as given (an environment variable that
// DOSBox cannot hold).
bool dosbox_config(const DosboxStart& start, const std::string& private_dir, std::string& text,
                   std::string& error, std::vector<std::string>& notes);

// The configuration for starting DOSBox by hand on what an installation
// left (`dosbox -conf`): `start.machine`, `start.drives` mounted, the
// commands `autoexec` (one a line; empty ones are left out), then
// `directory` (a DOS path such as C:\APP; empty: none) made the current
// drive and directory. Everything else is DOSBox's default. False, with
// `error` saying why in one line, when DOSBox cannot be given a path or a
// line.
bool dosbox_user_config(const DosboxStart& start, const std::vector<std::string>& autoexec,
                        const std::string& directory, std::string& text, std::string& error);

// Whether `name` is a DOS file or directory name that DOSBox shows as it is:
// one to eight characters, optionally a dot and one to three more, none of
// them one that DOS does not allow in names.
bool dosbox_shows_name(const std::string& name);

}  // namespace dosinst
