#include "platform/programs/dosbox_starter.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/dos_path.h"
#include "platform/dosbox/dosbox_config.h"
#include "platform/dosbox/dosbox_find.h"
#include "platform/dosbox/dosbox_run.h"
#include "platform/dosbox/dosbox_sandbox.h"
#include "platform/dosbox/dosbox_settings.h"
#include "platform/host/host_files.h"
#include "platform/programs/host_process.h"
#include "platform/screen/program_screen.h"

namespace dosinst {

namespace {

// An image that DOSBox cannot mount as the floppy it is: a larger volume.
bool too_big_for_dosbox(const std::string& host) {
  std::uint64_t bytes = 0;
  return regular_file_size(host, bytes) && bytes > DOSBOX_FLOPPY_BYTES_MAX;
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

// An image drive written in place as DOSBox mounts it; the reason when it
// cannot. DOSBox reads FAT12 and FAT16, mounts a volume without a partition
// table only as a floppy, and of a partitioned image the first partition in
// use of the table.
std::string mount_written_image(const StartDrive& drive, DosboxDrive& out) {
  const DriveImage& image = drive.image;
  const std::string what = std::string("drive ") + drive.letter + ": is ";
  if (image.fat_bits == 32)
    return what + "a FAT32 volume, which DOSBox cannot read (it reads FAT12 and FAT16)";
  out.host_path = image.path;
  if (image.partition == 0) {
    if (too_big_for_dosbox(image.path))
      return what + "a volume without a partition table larger than a floppy, which DOSBox cannot mount";
    out.image = true;
    return "";
  }
  if (!image.first_in_table)
    return what + "partition " + std::to_string(image.partition) +
           " of its image, and DOSBox mounts only the first partition of the table";
  const bool usual = image.sectors_per_track >= 1 && image.sectors_per_track <= 63 && image.heads >= 1 &&
                     image.heads <= 255 && image.cylinders >= 1;
  out.hard_disk = true;
  out.geometry[0] = image.bytes_per_sector;
  out.geometry[1] = usual ? image.sectors_per_track : 63;
  out.geometry[2] = usual ? image.heads : 16;
  std::uint64_t bytes = 0;
  regular_file_size(image.path, bytes);
  out.geometry[3] =
      usual ? image.cylinders : static_cast<unsigned>(bytes / (std::uint64_t{out.geometry[0]} * 63 * 16));
  return "";
}

// The DOS environment as NAME=VALUE lines, in the order of its variables.
std::vector<std::string> environment_lines(const DosEnvironment& env) {
  std::vector<std::string> list;
  for (const auto& [name, value] : env.entries) list.push_back(name + "=" + value);
  return list;
}

}  // namespace

DosboxStart dosbox_machine(StartMachine& machine, const std::string& machine_type, std::string& refusal) {
  DosboxStart start;
  start.machine = machine_type;
  start.current_drive = static_cast<char>('A' + machine.dos().current_drive() - 1);
  for (const StartDrive& drive : machine.start_drives()) {
    DosboxDrive out;
    out.letter = drive.letter;
    out.host_path = drive.host_root;
    out.cwd = drive.cwd;
    if (drive.written_image && refusal.empty()) refusal = mount_written_image(drive, out);
    if (drive.disk_drive) {
      out.read_only = true;
      out.image = regular_file(out.host_path);
      out.has_label = drive.has_label;
      out.label = drive.label;
      // The files of an image lent as a folder: the folder gets the image's
      // own label.
      if (!out.image && !drive.has_label && drive.lent)
        out.has_label = folder_label(drive.lent_labels, out.label);
    }
    start.drives.push_back(out);
  }
  start.environment = environment_lines(machine.dos_environment());
  return start;
}

namespace {

// Whether the disk in the drive is lent to DOSBox as a folder of its files:
// an image larger than a floppy, or one that DOSBox cannot mount at all.
bool disk_lent_to_dosbox(StartMachine& machine) {
  for (const StartDrive& drive : machine.start_drives())
    if (drive.disk_drive) return drive.copy_only || too_big_for_dosbox(drive.host_root);
  return false;
}

void say_error(const std::string& text) {
  std::fprintf(stderr, "dosinst: %s\n", text.c_str());
  std::fflush(stderr);
}

}  // namespace

bool DosboxStarter::find_sandbox(const std::string& word) {
  if (sandbox_checked_) return true;
  // Without a sandbox DOSBox still runs, as DOSBox started by hand would:
  // said once a run. A bwrap that the host cannot start at all is a failure
  // of this start, not a reason to run without one.
  std::string why;
  if (!find_executable("bwrap", sandbox_)) {
    why = std::string("bwrap is not installed (the package ") + SANDBOX_PACKAGE + ")";
  } else {
    const SandboxTrial trial = try_sandbox(sandbox_);
    if (trial == SandboxTrial::not_started) {
      say_error(word + " cannot be started in DOSBox: its sandbox (" + sandbox_ + ") cannot be started");
      return false;
    }
    if (trial == SandboxTrial::refused)
      why = "bwrap cannot make one here (user namespaces may be turned off)";
  }
  sandbox_checked_ = true;
  if (!why.empty()) {
    sandbox_.clear();
    say_error("DOSBox runs without a sandbox, so that its programs can reach every host folder: " + why);
  }
  return true;
}

int DosboxStarter::start(StartMachine& machine, const ProgramCall& call) {
  const char* const* argv = call.argv;
  const std::string word = argv[0];
  const std::string& program = call.file;

  const DosboxProgram dosbox = find_dosbox();
  if (!dosbox.found) {
    std::string what = word + " needs DOSBox (--programs dosbox)";
    if (call.kind == ProgramKind::dos_program) what = word + " is a DOS program and needs DOSBox";
    else if (call.kind == ProgramKind::dos_batch) what = word + " is a DOS batch file and needs DOSBox";
    else if (!call.all_in_dosbox) what = word + " is a DOS command and needs DOSBox";
    if (dosbox.named.empty()) say_error(what + ": install the package " + DOSBOX_PACKAGE);
    else
      say_error(what + ", but DOSINST_DOSBOX names '" + dosbox.named +
                "', which is no program: install the package " + DOSBOX_PACKAGE +
                " or correct DOSINST_DOSBOX");
    return -1;
  }

  DosboxCommand command;
  if (call.command_line) {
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
        return -1;
      }
    command.program = dos_upper(program);
    command.batch = ends_with_nocase(program, ".bat");
    for (const char* const* a = argv + 1; *a != nullptr; ++a) command.arguments.emplace_back(*a);
  }

  if (!find_sandbox(word)) return -1;
  // An image larger than a floppy, or one DOSBox cannot mount, is lent as a
  // folder of its files, as to a program on the host.
  std::string lent;
  if (disk_lent_to_dosbox(machine) && !machine.lend_disk(lent)) return -1;
  std::string refusal;
  DosboxStart start = dosbox_machine(machine, machine_type_, refusal);
  if (!refusal.empty()) {
    machine.return_disk(lent);
    say_error(word + " cannot be started in DOSBox: " + refusal);
    return -1;
  }
  start.command = command;
  // Only a sandbox can show DOSBox the folder drives through a view.
  const ProgramView* view = nullptr;
  if (!sandbox_.empty() && !machine.program_view(view)) {
    machine.return_disk(lent);
    return -1;
  }
  if (view != nullptr)
    for (const ViewLayer& layer : view->layers)
      for (DosboxDrive& drive : start.drives)
        if (drive.letter == layer.letter && !drive.image && !drive.hard_disk && !drive.read_only) {
          drive.view_upper = layer.upper;
          drive.view_work = layer.work;
        }
  std::string error;
  std::vector<std::string> notes;
  int ended_by = 0;
  const int status =
      screen_ != nullptr && screen_->linked()
          ? run_with_screen(dosbox.path, word, start, machine.process_environment(), error, notes, ended_by)
          : run_dosbox(dosbox.path, sandbox_, start, machine.process_environment(), error, notes, ended_by);
  machine.return_disk(lent);
  if (ended_by != 0) {
    machine.drop_view();
    end_by_signal(ended_by);
  }
  for (const auto& note : notes) say_error("DOSBox: " + note);
  if (status == -1 && !error.empty()) say_error(word + " cannot be started in DOSBox: " + error);
  return status;
}

int DosboxStarter::run_with_screen(const std::string& dosbox, const std::string& word,
                                   const DosboxStart& start, char* const* process_env, std::string& error,
                                   std::vector<std::string>& notes, int& ended_by) {
  ScreenRun ended = ScreenRun::ended;
  const DosboxBeside beside = screen_->beside(word, ended);
  const int status = run_dosbox(dosbox, sandbox_, start, process_env, error, notes, ended_by, &beside);
  // A program that waited in vain stops the installation; why is said.
  if (status == 0 && ended == ScreenRun::gave_up) {
    error.clear();
    return -1;
  }
  return status;
}

}  // namespace dosinst
