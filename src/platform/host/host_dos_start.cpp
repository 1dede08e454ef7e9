// HostDos as programs see it: the starts themselves are the ProgramRouter's.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/drives/drive_local.h"
#include "platform/drives/image_extract.h"
#include "platform/host/host_dos.h"
#include "platform/programs/host_process.h"
#include "platform/programs/program_files.h"
#include "platform/programs/program_router.h"
#include "platform/streams/output.h"

namespace dosinst {

// Every drive written out before a start: a program in an emulator reads
// an image drive's file itself.
bool HostDos::drives_set_aside() {
  std::string error;
  if (set_aside_drives(error)) return true;
  std::fprintf(stderr, "dosinst: no program is started: a drive cannot be written: %s\n", error.c_str());
  forget_names();
  return false;
}

int HostDos::start_program(const char* path, const char* const* argv) {
  console_->flush();
  if (!drives_set_aside()) return -1;
  viewed_ = false;
  const int status = programs_->start(*this, program_call(*this, argv, false));
  // Whatever the program did to the drives, their names are read anew.
  forget_names();
  return finish_view(path, status);
}

int HostDos::run_interpreter(const char* const* argv) {
  console_->flush();
  if (!drives_set_aside()) return -1;
  viewed_ = false;
  const int status = programs_->start(*this, program_call(*this, argv, true));
  forget_names();
  return finish_view(argv[0], status);
}

// The folders a start's view overlays: every folder drive but the disk
// drive. The disk's folder is shown as it is: host programs of a set write
// there (a redirection into the current directory, say). An image drive is
// no folder to overlay; `whole` says there is none the program may change.
void HostDos::view_drives(std::vector<std::pair<char, std::string>>& folders, std::vector<std::string>& apart,
                          bool& whole) {
  whole = true;
  for (int i = 0; i < 26; ++i) {
    Drive* drive = drives_[i].drive.get();
    if (drive == nullptr) continue;
    const int fd = drive->open_dir({});
    close_host_fd(fd);
    if (fd < 0) {
      // The program changes the image itself: not all it does is logged.
      if (i + 1 != disk_drive_) whole = false;
      continue;
    }
    apart.push_back(drive->host_root());
    if (i + 1 != disk_drive_) folders.emplace_back(static_cast<char>('A' + i), drive->host_root());
  }
  for (const Disk& disk : disks_)
    if (disk.drive != nullptr) apart.push_back(disk.drive->host_root());
}

// Whether bubblewrap makes views here, tried once; false, with errno, when
// the trial itself failed.
bool HostDos::views_work(bool& works) {
  if (view_works_ < 0) {
    const ViewTrial trial = try_program_view(bwrap_);
    if (trial == ViewTrial::failed) return false;
    view_works_ = trial == ViewTrial::works ? 1 : 0;
  }
  works = view_works_ == 1;
  return true;
}

bool HostDos::next_start_viewed() {
  bool works = false;
  if (!program_view_ || !views_work(works) || !works) return false;
  std::vector<std::pair<char, std::string>> folders;
  std::vector<std::string> apart;
  bool whole = false;
  view_drives(folders, apart, whole);
  return whole && !folders.empty();
}

bool HostDos::program_view(const ProgramView*& view) {
  view = nullptr;
  if (!program_view_) return true;
  if (view_.dir.empty()) {
    bool works = false;
    if (!views_work(works)) return say_no_view();
    if (!works) return true;
    std::vector<std::pair<char, std::string>> folders;
    std::vector<std::string> apart;
    view_drives(folders, apart, view_whole_);
    if (folders.empty()) return true;
    if (!make_program_view(bwrap_, folders, apart, view_)) return say_no_view();
  }
  viewed_ = view_whole_;
  view = &view_;
  return true;
}

bool HostDos::say_no_view() {
  std::fprintf(stderr, "dosinst: no program is started: its copy-on-write view cannot be made: %s\n",
               std::strerror(errno));
  std::fflush(stderr);
  return false;
}

int HostDos::finish_view(const char* program, int status) {
  if (view_.dir.empty()) return status;
  // A program that did not end by itself leaves nothing behind: one ended
  // by a signal (128 and its number) or stopped by dosinst (-1: the idle
  // limit, a start that failed).
  if (status >= 0 && status <= 128 &&
      !apply_program_view(view_, installation_ != nullptr ? *installation_ : *this, program))
    status = -1;
  drop_program_view(view_);
  forget_names();
  return status;
}

bool HostDos::last_start_in_dosbox() const { return programs_->last_in_dosbox(); }

std::vector<StartDrive> HostDos::start_drives() {
  std::vector<StartDrive> out;
  for (int i = 0; i < 26; ++i) {
    const DriveSlot& slot = drives_[i];
    if (slot.drive == nullptr) continue;
    StartDrive drive;
    drive.letter = static_cast<char>('A' + i);
    drive.host_root = slot.drive->host_root();
    drive.cwd = slot.cwd;
    drive.written_image = slot.drive->disk_image(drive.image);
    if (i + 1 == disk_drive_) {
      const Disk& disk = disks_[disk_in_drive_];
      drive.disk_drive = true;
      drive.has_label = disk.has_label;
      drive.label = disk.label;
      drive.lent = disk.drive != slot.drive;
      if (drive.lent) drive.lent_labels = disk.drive->labels();
      drive.copy_only = slot.drive->lent_as_copy() && !slot.drive->image_in_place();
    }
    out.push_back(std::move(drive));
  }
  return out;
}

bool HostDos::lend_disk(std::string& dir) {
  dir.clear();
  DriveSlot& slot = drives_[disk_drive_ - 1];
  if (!slot.drive->lent_as_copy()) return true;
  if (!make_private_dir("dosinst-disk-", dir)) {
    std::fprintf(stderr, "dosinst: no private directory for the image's files: %s\n", std::strerror(errno));
    return false;
  }
  std::string error;
  std::unique_ptr<LocalDrive> folder;
  if (!slot.drive->copy_out(dir, error) || (folder = LocalDrive::open(dir, error)) == nullptr) {
    std::fprintf(stderr, "dosinst: the image's files cannot be copied for the program: %s\n",
                 shown(error).c_str());
    remove_extracted(dir);
    dir.clear();
    return false;
  }
  slot.drive = std::move(folder);
  return true;
}

void HostDos::return_disk(const std::string& dir) {
  if (dir.empty()) return;
  drives_[disk_drive_ - 1].drive = disks_[disk_in_drive_].drive;
  remove_extracted(dir);
}

}  // namespace dosinst
