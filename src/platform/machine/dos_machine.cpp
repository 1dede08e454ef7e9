/*
 * Answers DOS calls by turning a path or a handle into a Drive and passing the work on to it.
 * Paths go through locate, which picks one of 26 slots and applies that slot's current directory;
 * handles are indexes into files_, looked up by open_file_of. The disk drive doubles as the
 * current drive: insert_disk changes which disk its slot holds, and the calls that would change
 * files or directories there are refused. Console and environment calls go to their own objects.
 */
#include "platform/machine/dos_machine.h"

#include <cstdio>

#include "platform/dos_names.h"
#include "platform/dos_path.h"

namespace dosinst {

namespace {

// The labels a label search on `disk` reports, in order.
std::vector<std::string> disk_labels(bool has_label, const std::string& label, Drive& drive) {
  // A label given with the disk replaces those on its drive, which is then not asked at all.
  if (has_label) return {label_search_form(label)};
  return drive.labels();
}

}  // namespace

DosMachine::~DosMachine() {
  // Handles still open are closed here, while their drives are certain to exist: each entry shares
  // ownership of its drive.
  for (auto& open : files_)
    if (open.drive != nullptr) open.drive->close(open.file);
}

void DosMachine::set_drive(char letter, std::shared_ptr<Drive> drive) {
  // Drive numbers count from 1 and slots from 0, so A is number 1 in slot 0. The new drive starts
  // in its root directory.
  drives_[drive_number(letter) - 1] = DriveSlot{std::move(drive), {}};
}

void DosMachine::add_disk(bool has_label, const std::string& label, std::shared_ptr<Drive> drive) {
  disks_.push_back(Disk{has_label, label, std::move(drive)});
  // The first disk goes into the slot that disk_drive_ names at this moment, so set_disk_drive has
  // to come before the first add_disk.
  if (disks_.size() == 1) insert_disk(0);
}

std::vector<std::string> DosMachine::labels_of_disk(std::size_t index) {
  const Disk& disk = disks_[index];
  return disk_labels(disk.has_label, disk.label, *disk.drive);
}

// `index` is not checked and must be below disk_count(). Files open on the disk taken out stay
// usable, since their handles hold that drive themselves.
void DosMachine::insert_disk(std::size_t index) {
  disk_in_drive_ = index;
  DriveSlot& slot = drives_[disk_drive_ - 1];
  slot.drive = disks_[index].drive;
  // The old directory belonged to the previous disk; the new one starts at its root.
  slot.cwd.clear();
}

Drive* DosMachine::drive(int number) {
  if (number < 1 || number > 26) return nullptr;
  return drives_[number - 1].drive.get();
}

// `parts` and `drive_out` are set only on success. A path without a drive letter means the disk
// drive, and one that is not rooted starts from the slot's current directory: with GAMES current,
// SAVE gives GAMES, SAVE, while \SAVE gives SAVE alone.
Drive* DosMachine::locate(const char* dos_path, DriveParts& parts, int* drive_out) {
  DosPath parsed;
  if (!split_dos_path(dos_path, parsed)) return nullptr;
  const int number = parsed.drive == 0 ? disk_drive_ : parsed.drive;
  if (number < 1 || number > 26) return nullptr;
  DriveSlot& slot = drives_[number - 1];
  if (slot.drive == nullptr) return nullptr;
  parts = apply_dos_parts(parsed.rooted ? DriveParts{} : slot.cwd, parsed.parts);
  if (drive_out != nullptr) *drive_out = number;
  return slot.drive.get();
}

// A failing drive does not stop the loop, so the others are still written out; `error` keeps the
// first reason.
bool DosMachine::set_aside_drives(std::string& error) {
  bool all = true;
  for (auto& slot : drives_) {
    std::string why;
    if (slot.drive != nullptr && !slot.drive->set_aside(why)) {
      if (all) error = why;
      all = false;
    }
  }
  return all;
}

void DosMachine::forget_names() {
  for (auto& slot : drives_)
    if (slot.drive != nullptr) slot.drive->forget_names();
  // Disks that are not in the drive are in no slot, so they are reached through this list.
  for (auto& disk : disks_) disk.drive->forget_names();
}

int DosMachine::current_drive() { return disk_drive_; }

bool DosMachine::drive_valid(const char* letter_colon) {
  if (!has_drive_prefix(letter_colon) || !is_drive_letter(letter_colon[0])) return false;
  return drives_[drive_number(letter_colon[0]) - 1].drive != nullptr;
}

// Drive 0 means the current drive, 1 is A.
bool DosMachine::free_space(int drive, std::uint64_t& bytes) {
  const int number = drive == 0 ? disk_drive_ : drive;
  if (number < 1 || number > 26 || drives_[number - 1].drive == nullptr) return false;
  return drives_[number - 1].drive->free_space(bytes);
}

bool DosMachine::change_dir(const char* path) {
  DriveParts written, matched;
  int number = 0;
  Drive* drive = locate(path, written, &number);
  // resolve also accepts names that do not exist, so is_dir has to confirm the directory. The slot
  // then keeps the names as matched on the drive, not as typed, and a failure leaves the old
  // directory current.
  if (drive == nullptr || !drive->resolve(written, matched) || !drive->is_dir(written)) return false;
  drives_[number - 1].cwd = matched;
  return true;
}

// The disk drive is write-protected: the user's disks never change.
bool DosMachine::make_dir(const char* path) {
  DriveParts parts;
  int number = 0;
  Drive* drive = locate(path, parts, &number);
  return drive != nullptr && number != disk_drive_ && drive->make_dir(parts);
}

bool DosMachine::remove_dir(const char* path) {
  DriveParts parts;
  int number = 0;
  Drive* drive = locate(path, parts, &number);
  std::string why;
  // Empty parts mean the root, which cannot be removed. The drive's reason in `why` goes no
  // further, as the DOS call answers only yes or no.
  return drive != nullptr && number != disk_drive_ && !parts.empty() && drive->remove_dir(parts, why);
}

bool DosMachine::label_find_first(LabelRecord& record) {
  label_next_ = 0;
  return label_find_next(record);
}

// The labels are gathered anew on each call and label_next_ is just a count into them. insert_disk
// does not reset it, so a search on a newly inserted disk must begin with label_find_first.
bool DosMachine::label_find_next(LabelRecord& record) {
  if (disks_.empty()) return false;
  const Disk& disk = disks_[disk_in_drive_];
  const auto labels = disk_labels(disk.has_label, disk.label, *disk.drive);
  if (label_next_ >= labels.size()) return false;
  // A label longer than the record's field is cut to fit and still ends in a zero.
  std::snprintf(record.name, sizeof record.name, "%s", labels[label_next_++].c_str());
  return true;
}

// Compares without regard to case; when two disks carry the same label, the one added first is
// found.
int DosMachine::find_disk(const char* wanted) {
  const std::string want = dos_upper(wanted);
  for (std::size_t i = 0; i < disks_.size(); ++i)
    for (const auto& label : disk_labels(disks_[i].has_label, disks_[i].label, *disks_[i].drive))
      if (dos_upper(label) == want) return static_cast<int>(i);
  return -1;
}

bool DosMachine::has_disk(const char* wanted) { return find_disk(wanted) >= 0; }

void DosMachine::change_disk(const char* wanted) {
  const int found = find_disk(wanted);
  // With no disk of that label, the present one stays in the drive along with its current
  // directory.
  if (found >= 0) insert_disk(static_cast<std::size_t>(found));
}

// The pointer goes into files_ and is good only until open_file adds an entry, so it must not be
// kept between calls.
DosMachine::OpenFile* DosMachine::open_file_of(int handle) {
  if (handle < 0 || static_cast<std::size_t>(handle) >= files_.size()) return nullptr;
  OpenFile& open = files_[static_cast<std::size_t>(handle)];
  return open.drive == nullptr ? nullptr : &open;
}

int DosMachine::open_file(const char* path, OpenMode mode) {
  DriveParts parts;
  int number = 0;
  if (locate(path, parts, &number) == nullptr) return -1;
  // Reading is the only mode allowed on the disk drive.
  if (mode != OpenMode::read && number == disk_drive_) return -1;
  const std::shared_ptr<Drive>& drive = drives_[number - 1].drive;
  // The handle's place first: memory that runs out then leaves no file
  // open on the drive.
  std::size_t handle = 0;
  while (handle < files_.size() && files_[handle].drive != nullptr) ++handle;
  // The lowest free handle is used again before the table grows. If the open below fails, the new
  // entry has no drive and so remains free.
  if (handle == files_.size()) files_.emplace_back();
  const int file = drive->open(parts, mode);
  if (file < 0) return -1;
  // Sharing the drive here keeps it alive for this file even after another disk takes its slot.
  files_[handle] = OpenFile{drive, file};
  return static_cast<int>(handle);
}

long DosMachine::read_file(int handle, void* buffer, std::size_t count) {
  OpenFile* open = open_file_of(handle);
  return open == nullptr ? -1 : open->drive->read(open->file, buffer, count);
}

long DosMachine::write_file(int handle, const void* buffer, std::size_t count) {
  OpenFile* open = open_file_of(handle);
  // A bad handle counts as 0 bytes written, whereas read_file answers -1, since 0 there would look
  // like the end of the file.
  return open == nullptr ? 0 : open->drive->write(open->file, buffer, count);
}

bool DosMachine::truncate_file(int handle) {
  OpenFile* open = open_file_of(handle);
  return open != nullptr && open->drive->truncate(open->file);
}

bool DosMachine::close_file(int handle) {
  OpenFile* open = open_file_of(handle);
  if (open == nullptr) return false;
  // The handle is freed whatever the drive answers; a failed close shows only in the result, and
  // the handle must not be closed again.
  const bool closed = open->drive->close(open->file);
  *open = OpenFile{};
  return closed;
}

// Two handles from separate opens can still be one file, so the drives' identities are compared,
// not the handles. If either identity cannot be had, the answer is false.
bool DosMachine::same_file(int handle_a, int handle_b) {
  OpenFile* a = open_file_of(handle_a);
  OpenFile* b = open_file_of(handle_b);
  FileIdentity id_a, id_b;
  if (a == nullptr || b == nullptr) return false;
  if (!a->drive->identity(a->file, id_a) || !b->drive->identity(b->file, id_b)) return false;
  return id_a == id_b;
}

bool DosMachine::file_size(int handle, std::uint64_t& bytes) {
  OpenFile* open = open_file_of(handle);
  return open != nullptr && open->drive->file_size(open->file, bytes);
}

int DosMachine::host_descriptor(int handle) {
  OpenFile* open = open_file_of(handle);
  return open == nullptr ? -1 : open->drive->host_descriptor(open->file);
}

long DosMachine::transfer(int source, int dest, std::size_t count) {
  OpenFile* from = open_file_of(source);
  OpenFile* to = open_file_of(dest);
  // A bad handle gets the same answer as a drive that has no faster way to copy.
  if (from == nullptr || to == nullptr) return TRANSFER_NONE;
  return from->drive->transfer(from->file, *to->drive, to->file, count);
}

bool DosMachine::delete_file(const char* path) {
  DriveParts parts;
  int number = 0;
  Drive* drive = locate(path, parts, &number);
  return drive != nullptr && number != disk_drive_ && drive->remove(parts);
}

void DosMachine::write_out(const char* data, std::size_t count) { console_->write(data, count); }

bool DosMachine::read_line(std::string& line) { return console_->read_line(line); }

void DosMachine::discard_input() { console_->discard(); }

int DosMachine::read_key() { return console_->read_key(); }

void DosMachine::question_asked(const Question& question) { console_->question_asked(question); }

bool DosMachine::get_env(const char* name, std::string& value) {
  const std::string* found = env_find(environment_, name);
  // `value` is left as it was when the name is not set.
  if (found == nullptr) return false;
  value = *found;
  return true;
}

// The DOS environment only: the process environment stays as it was started.
void DosMachine::set_env(const char* name, const std::string& value) { env_set(environment_, name, value); }

}  // namespace dosinst
