#include "cli.h"

#include <cstring>

#include "platform/dos_environment.h"
#include "platform/dos_path.h"
#include "platform/dosbox/dosbox_settings.h"
#include "platform/pc/simulated_pc.h"

namespace dosinst {

const char* const USAGE_TEXT =
    "Usage: dosinst [OPTION]... [--] [ARG]...\n"
    "Carries out the installation script install.txt of a DOS distribution set.\n"
    "\n"
    "  -d, --drive L:=DIR       DOS drive L is the host directory DIR (repeatable)\n"
    "  -k, --disk [LABEL=]PATH  a distribution disk: the host directory or floppy\n"
    "                           image PATH, with the volume label LABEL (an\n"
    "                           image's own without it; repeatable, in set order;\n"
    "                           the first is in the drive at start)\n"
    "      --disk-drive L:      the drive that holds the disks, the current drive\n"
    "                           (default A:)\n"
    "      --env NAME=VALUE     a variable of the DOS environment (repeatable;\n"
    "                           after those of C:\\AUTOEXEC.BAT)\n"
    "      --host-env           the process environment as the DOS environment,\n"
    "                           in place of C:\\AUTOEXEC.BAT\n"
    "      --programs MODE      where EXECUTE and RUN start programs: auto (DOS\n"
    "                           programs in DOSBox, the rest on the host; the\n"
    "                           default), host or dosbox\n"
    "      --answers FILE       answers to the installation's questions, KEY=VALUE\n"
    "                           lines; the keyboard answers the others\n"
    "      --unattended         no keyboard: a question without an answer meets\n"
    "                           the end of input\n"
    "      --log FILE           a record of what the installation does, one JSON\n"
    "                           object a line; the files it replaces, appends to\n"
    "                           or deletes are kept in FILE.d/\n"
    "      --undo FILE          takes back the installation recorded in FILE\n"
    "      --video PROFILE      the display hardware (default vga); 'list' names\n"
    "                           the profiles\n"
    "  -h, --help               this help\n"
    "  -V, --version            the version\n"
    "\n"
    "ARG: the first is the base of the \"@\" defaults of SET and SET_PATH.\n"
    "\n"
    "Examples:\n"
    "  dosinst -d C:=$HOME/dos/c -k disk1.img -k disk2.img -- 'C:\\APP'\n"
    "      installs a set kept as floppy images, their labels read from them\n"
    "  dosinst -d C:=c -k DISK1=d1 --answers app.answers -- C:\n"
    "      with app.answers holding lines such as APP=C:\\APP, create=yes,\n"
    "      ibm=yes, monitor=1, disks=auto\n"
    "  dosinst -d C:=c -k DISK1=d1 --answers app.answers --unattended -- C:\n"
    "      the same with no keyboard: an unanswered question meets the end of input\n"
    "  dosinst -d C:=c -k DISK1=d1 --log app.log -- C:\n"
    "      records the installation in app.log, keeping changed files in app.log.d/\n"
    "  dosinst --undo app.log\n"
    "      takes that installation back\n"
    "\n"
    "Exit status: 0 complete, 1 ended by the user or a failed driver copy,\n"
    "2 installation stopped or a proposal not written, 64 bad command line.\n";

namespace {

bool drive_letter(const std::string& text, char& letter) {
  if (text.size() != 2 || !has_drive_prefix(text) || !is_drive_letter(text[0])) return false;
  letter = dos_upper(text[0]);
  return true;
}

bool valid_label(const std::string& label) {
  if (label.size() > 11) return false;
  for (unsigned char c : label)
    if (c <= ' ' || c == 0x7F || std::strchr(".,;:+=[]<>\"*?/\\|", c) != nullptr) return false;
  return true;
}

}  // namespace

bool parse_command_line(int argc, const char* const* argv, CommandLine& out, std::string& error) {
  bool disk_drive_given = false;
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (options_done || arg.size() < 2 || arg[0] != '-') {
      out.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
      continue;
    }
    std::string name = arg;
    std::string value;
    bool has_value = false;
    if (arg.compare(0, 2, "--") == 0) {
      const auto eq = arg.find('=');
      if (eq != std::string::npos) {
        name = arg.substr(0, eq);
        value = arg.substr(eq + 1);
        has_value = true;
      }
    } else if (arg.size() > 2) {
      name = arg.substr(0, 2);
      value = arg.substr(2);
      has_value = true;
    }
    auto take_value = [&]() -> bool {
      if (has_value) return true;
      if (i + 1 >= argc) {
        error = "option '" + name + "' needs a value";
        return false;
      }
      value = argv[++i];
      return true;
    };
    if (name == "-h" || name == "--help" || name == "-V" || name == "--version") {
      if (has_value) {
        error = "option '" + name + "' takes no value";
        return false;
      }
      (name == "-h" || name == "--help" ? out.help : out.version) = true;
    } else if (name == "-d" || name == "--drive") {
      if (!take_value()) return false;
      const auto eq = value.find('=');
      char letter = 0;
      if (eq == std::string::npos || !drive_letter(value.substr(0, eq), letter) || eq + 1 == value.size()) {
        error = "bad drive '" + value + "': expected L:=DIR";
        return false;
      }
      for (const auto& [known, dir] : out.machine.drives)
        if (known == letter) {
          error = std::string("drive ") + letter + ": given twice";
          return false;
        }
      out.machine.drives.emplace_back(letter, value.substr(eq + 1));
    } else if (name == "-k" || name == "--disk") {
      if (!take_value()) return false;
      HostDisk disk;
      const auto eq = value.find('=');
      disk.dir = eq == std::string::npos ? value : value.substr(eq + 1);
      if (eq != std::string::npos && eq > 0) {
        disk.has_label = true;
        disk.label = value.substr(0, eq);
        if (!valid_label(disk.label)) {
          error = "bad disk label '" + disk.label +
                  "': at most 11 characters, no blank and none of . , ; : + = [ ] < > \" * ? / \\ |";
          return false;
        }
      }
      if (disk.dir.empty()) {
        error = "disk '" + value + "' names no directory";
        return false;
      }
      out.machine.disks.push_back(disk);
    } else if (name == "--disk-drive") {
      if (!take_value()) return false;
      if (disk_drive_given) {
        error = "option '--disk-drive' given twice";
        return false;
      }
      disk_drive_given = true;
      if (!drive_letter(value, out.machine.disk_drive)) {
        error = "bad disk drive '" + value + "': expected a letter and a colon";
        return false;
      }
    } else if (name == "--env") {
      if (!take_value()) return false;
      std::string env_name, env_value;
      if (!env_parse_assignment(value, env_name, env_value)) {
        error = "bad environment variable '" + value + "': expected NAME=VALUE";
        return false;
      }
      out.machine.env.emplace_back(env_name, env_value);
    } else if (name == "--host-env") {
      if (has_value) {
        error = "option '" + name + "' takes no value";
        return false;
      }
      out.machine.host_env = true;
    } else if (name == "--answers") {
      if (!take_value()) return false;
      if (!out.answers_file.empty()) {
        error = "option '--answers' given twice";
        return false;
      }
      if (value.empty()) {
        error = "option '--answers' needs a file";
        return false;
      }
      out.answers_file = value;
    } else if (name == "--unattended") {
      if (has_value) {
        error = "option '" + name + "' takes no value";
        return false;
      }
      out.unattended = true;
    } else if (name == "--log" || name == "--undo") {
      if (!take_value()) return false;
      std::string& file = name == "--log" ? out.log_file : out.undo_file;
      if (!file.empty()) {
        error = "option '" + name + "' given twice";
        return false;
      }
      if (value.empty()) {
        error = "option '" + name + "' needs a file";
        return false;
      }
      file = value;
    } else if (name == "--programs") {
      if (!take_value()) return false;
      if (!parse_programs_mode(value, out.machine.dosbox.mode)) {
        error = "bad programs mode '" + value + "': expected auto, host or dosbox";
        return false;
      }
    } else if (name == "--video") {
      if (!take_value()) return false;
      if (value == "list") {
        out.video_list = true;
      } else if (find_video_profile(value) == nullptr) {
        error = "unknown video profile '" + value + "' (see --video list)";
        return false;
      } else {
        out.video = value;
      }
    } else {
      error = "unknown option '" + arg + "'";
      return false;
    }
  }
  if (!out.undo_file.empty() && !out.log_file.empty()) {
    error = "options '--undo' and '--log' exclude each other";
    return false;
  }
  out.machine.dosbox.machine = dosbox_machine_for(out.video);
  for (const auto& [letter, dir] : out.machine.drives)
    if (letter == out.machine.disk_drive) {
      error = std::string("drive ") + letter + ": is the disk drive";
      return false;
    }
  return true;
}

}  // namespace dosinst
