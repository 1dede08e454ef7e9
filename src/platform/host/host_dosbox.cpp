// EXECUTE and RUN inside DOSBox: which starts go there (`--programs`), and
// the installer's machine as DOSBox is to show it.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos_path.h"
#include "platform/dosbox/dosbox_config.h"
#include "platform/dosbox/dosbox_find.h"
#include "platform/dosbox/dosbox_run.h"
#include "platform/dosbox/dosbox_settings.h"
#include "platform/host/host_dos.h"
#include "platform/host/host_files.h"

namespace dosinst {

namespace {

// An image that DOSBox cannot mount as the floppy it is: a larger volume.
bool too_big_for_dosbox(const std::string& host) {
  struct stat st;
  return ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         static_cast<unsigned long long>(st.st_size) > DOSBOX_FLOPPY_BYTES_MAX;
}

// The label that a folder holding an image's files is mounted with, from
// the image's first label in its search form: an 8.3 label of names that
// DOSBox takes, written back as the label was written (INSTALLD.ISK is
// INSTALLDISK). False for a label that this form does not give back, one
// with a blank inside, say.
bool folder_label(const std::vector<std::string>& labels, std::string& label) {
  if (labels.empty() || !dosbox_shows_name(labels[0])) return false;
  const std::string& found = labels[0];
  const auto dot = found.find('.');
  if (dot == std::string::npos) label = found;
  else if (dot == 8) label = found.substr(0, 8) + found.substr(9);
  else return false;
  return true;
}

// The absolute DOS path of a file, its names as its drive holds them.
bool found_file(HostDos& dos, const std::string& path, std::string& dos_path) {
  std::vector<std::string> parts;
  int drive = 0;
  if (!dos.find_file(path.c_str(), parts, drive)) return false;
  dos_path = std::string(1, static_cast<char>('A' + drive - 1)) + ":";
  for (const auto& part : parts) dos_path += "\\" + part;
  return true;
}

// The file that a program path names, found as the host start finds it: a
// name without an extension is tried with ".com", ".exe" and ".bat", then
// as written.
bool find_dos_file(HostDos& dos, const char* path, std::string& dos_path) {
  const char* name = path;
  if (path[0] != '\0' && path[1] == ':') name = path + 2;
  for (const char* p = name; *p != '\0'; ++p)
    if (*p == '\\' || *p == '/') name = p + 1;
  if (*name != '\0' && std::strchr(name, '.') == nullptr)
    for (const char* extension : {".com", ".exe", ".bat"})
      if (found_file(dos, std::string(path) + extension, dos_path)) return true;
  return found_file(dos, path, dos_path);
}

// The DOS environment as NAME=VALUE lines, in the order of its variables.
std::vector<std::string> environment_lines(const DosEnvironment& env) {
  std::vector<std::string> list;
  for (const auto& [name, value] : env.entries) list.push_back(name + "=" + value);
  return list;
}

void say_error(const std::string& text) {
  std::fprintf(stderr, "dosinst: %s\n", text.c_str());
  std::fflush(stderr);
}

}  // namespace

DosboxStart HostDos::dosbox_machine() {
  DosboxStart start;
  start.machine = dosbox_.machine;
  start.current_drive = static_cast<char>('A' + current_drive() - 1);
  for (int i = 0; i < 26; ++i) {
    const DriveSlot& slot = drives_[i];
    if (slot.drive == nullptr) continue;
    DosboxDrive out;
    out.letter = static_cast<char>('A' + i);
    out.host_path = slot.drive->host_root();
    out.cwd = slot.cwd;
    if (i + 1 == disk_drive_) {
      const Disk& disk = disks_[disk_in_drive_];
      out.image = regular_file(out.host_path);
      out.has_label = disk.has_label;
      out.label = disk.label;
      // The files of an image lent as a folder: the folder gets the image's
      // own label.
      if (!out.image && !disk.has_label && disk.drive != slot.drive)
        out.has_label = folder_label(disk.drive->labels(), out.label);
    }
    start.drives.push_back(out);
  }
  start.environment = environment_lines(environment_);
  return start;
}

bool HostDos::start_in_dosbox(const char* const* argv, bool command_line, int& status) {
  const std::string word = argv[0];
  std::string program;
  const bool names_file = find_dos_file(*this, argv[0], program);
  const bool dos_program = names_file && is_dos_program(*this, program);
  status = -1;
  switch (dosbox_.mode) {
    case ProgramsMode::host:
      if (!dos_program) return false;
      say_error(word +
                " is a DOS program, which the host cannot start: use --programs auto to start it in DOSBox");
      return true;
    case ProgramsMode::automatic:
      if (!dos_program) return false;
      break;
    case ProgramsMode::dosbox:
      // A program file that is not there cannot be started, in DOSBox or
      // anywhere; a command line may name a command of the interpreter.
      if (!names_file && !command_line) return true;
      break;
  }

  const DosboxProgram dosbox = find_dosbox();
  if (!dosbox.found) {
    const std::string what = dos_program ? word + " is a DOS program and needs DOSBox"
                                         : word + " needs DOSBox (--programs dosbox)";
    if (dosbox.named.empty()) say_error(what + ": install the package " + DOSBOX_PACKAGE);
    else
      say_error(what + ", but DOSINST_DOSBOX names '" + dosbox.named +
                "', which is no program: install the package " + DOSBOX_PACKAGE +
                " or correct DOSINST_DOSBOX");
    return true;
  }

  DosboxCommand command;
  if (command_line) {
    // The command line as written, for DOSBox's command interpreter.
    command.command_line = true;
    command.program = word;
    for (const char* const* a = argv + 1; *a != nullptr; ++a) command.program += std::string(" ") + *a;
  } else {
    DosPath parts;
    split_dos_path(program.c_str(), parts);
    for (const auto& part : parts.parts)
      if (!dosbox_shows_name(part)) {
        say_error(word + " cannot be started in DOSBox: its path holds the name '" + part +
                  "', which DOSBox shows under another one");
        return true;
      }
    command.program = dos_upper(program);
    command.batch = ends_with_nocase(program, ".bat");
    for (const char* const* a = argv + 1; *a != nullptr; ++a) command.arguments.emplace_back(*a);
  }

  // An image larger than a floppy is lent as a folder of its files, as to a
  // program on the host.
  std::string lent;
  if (too_big_for_dosbox(drives_[disk_drive_ - 1].drive->host_root()) && !lend_image_disk(lent)) return true;
  DosboxStart start = dosbox_machine();
  start.command = command;
  std::string error;
  std::vector<std::string> notes;
  status = run_dosbox(dosbox.path, start, error, notes);
  return_image_disk(lent);
  for (const auto& note : notes) say_error("DOSBox: " + note);
  if (status == -1) say_error(word + " cannot be started in DOSBox: " + error);
  return true;
}

}  // namespace dosinst
