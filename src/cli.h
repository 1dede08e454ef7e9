// The host command line: one table of options for dosinst and dosinst-check,
// read with getopt_long.
#pragma once

#include <span>
#include <string>
#include <utility>
#include <vector>

namespace dosinst {

constexpr int EXIT_USAGE = 64;

struct DiskOption {
  bool has_label = false;
  // As given, at most 11 characters; for an archive of several disks, a
  // label for each in set order, separated by commas.
  std::string label;
  std::string path;  // host directory holding the disk's files, a disk image file or an archive
};

// What the command line asks for, each value checked on its own; the
// machine is built from it afterwards.
struct CommandLine {
  std::vector<std::pair<char, std::string>> drives;  // letter (upper case), host path
  std::vector<DiskOption> disks;                     // in set order
  std::string set;                                   // --set: a folder or archive searched for the set
  bool list = false;                                 // --list: the set's disks printed
  char disk_drive = 'A';
  bool disk_drive_given = false;
  std::vector<std::pair<std::string, std::string>> env;  // name upper-cased, value
  bool host_env = false;
  std::string programs = "auto";  // --programs: auto, host or dosbox
  std::string programs_screen;    // --programs-screen: window or terminal; empty: by the display
  long program_idle = 60;         // --program-idle, in seconds
  std::string save_answers_file;  // --save-answers
  std::string dosbox_conf_file;   // --dosbox-conf: written after a complete installation
  bool program_view = true;       // --no-program-view: programs see the drives directly
  std::string video = "vga";
  std::vector<std::string> operands;
  std::string answers_file;  // --answers
  bool unattended = false;   // --unattended: no keyboard
  std::string log_file;      // --log
  bool no_log = false;       // --no-log: no log in the folder of recorded installations
  bool undo = false;         // --undo
  std::string undo_file;     // --undo FILE: the log of the installation to take back; empty: list them
  bool help = false;
  bool version = false;
  bool video_list = false;
};

// The program that reads the command line.
enum class Tool { dosinst, check };

// Which programs take an option: both, only a run of dosinst, or only the
// check. An option of the other program is refused by name.
enum class OptionUse { both, run, check };

struct OptionSpec {
  const char* name;  // the long name, without "--"
  char short_name;   // 0 for none
  int argument;      // no_argument, required_argument or optional_argument (getopt.h)
  OptionUse use;
  // Takes the option (its value, or nullptr without one) into `out`; false,
  // with `error` naming the fault, for a bad value.
  bool (*take)(const char* value, CommandLine& out, std::string& error);
};

// Every option of dosinst and dosinst-check; a new option is one row here.
std::span<const OptionSpec> option_table();

// False, with `error` naming the fault in one line, for a bad command line.
bool parse_command_line(int argc, const char* const* argv, Tool tool, CommandLine& out, std::string& error);
inline bool parse_command_line(int argc, const char* const* argv, CommandLine& out, std::string& error) {
  return parse_command_line(argc, argv, Tool::dosinst, out, error);
}

extern const char* const USAGE_TEXT;

}  // namespace dosinst
