#include "platform/host/host_dos.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/dos_names.h"
#include "platform/dos_path.h"
#include "platform/host/drive_image.h"
#include "platform/host/drive_local.h"
#include "platform/programs/program_router.h"

extern char** environ;

namespace dosinst {

namespace {

// The whole content of the file `path`; false when it cannot be read.
bool read_whole(Dos& dos, const char* path, std::string& text) {
  const int handle = dos.open_file(path, OpenMode::read);
  if (handle < 0) return false;
  char buffer[4096];
  long n;
  while ((n = dos.read_file(handle, buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<std::size_t>(n));
  dos.close_file(handle);
  return n == 0;
}

// The labels a label search on `disk` reports, in order.
std::vector<std::string> disk_labels(bool has_label, const std::string& label, Drive& drive) {
  if (has_label) return {label_search_form(label)};
  return drive.labels();
}

}  // namespace

HostDos::HostDos() = default;

std::unique_ptr<HostDos> HostDos::create(const HostConfig& config, Console& console, std::string& error) {
  std::unique_ptr<HostDos> dos(new HostDos());
  dos->console_ = &console;
  dos->disk_drive_ = drive_number(config.disk_drive);
  dos->programs_ = std::make_unique<ProgramRouter>(config.dosbox);
  for (const auto& [letter, dir] : config.drives) {
    std::string why;
    auto drive = LocalDrive::open(dir, why);
    if (drive == nullptr) {
      error = "drive " + std::string(1, letter) + ": " + why;
      return nullptr;
    }
    dos->drives_[drive_number(letter) - 1].drive = std::move(drive);
  }
  std::vector<HostDisk> disks = config.disks;
  if (disks.empty()) disks.push_back(HostDisk{false, "", "."});
  for (const auto& disk : disks) {
    std::string why;
    std::shared_ptr<Drive> drive;
    struct stat st;
    const bool image = ::stat(disk.dir.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (image) {
      drive = ImageDrive::open(disk.dir, why);
      if (drive == nullptr) {
        error = "disk image '" + disk.dir + "': " + why;
        return nullptr;
      }
    } else {
      drive = LocalDrive::open(disk.dir, why);
      if (drive == nullptr) {
        error = "disk " + why;
        return nullptr;
      }
    }
    dos->disks_.push_back(Disk{disk.has_label, disk.label, std::move(drive)});
  }
  dos->drives_[dos->disk_drive_ - 1].drive = dos->disks_[0].drive;

  for (char** p = environ; p != nullptr && *p != nullptr; ++p) dos->process_env_.emplace_back(*p);
  for (auto& entry : dos->process_env_) dos->process_envp_.push_back(entry.data());
  dos->process_envp_.push_back(nullptr);
  if (config.host_env) {
    dos->environment_ = env_from_process(dos->process_envp_.data());
  } else if (dos->drive_valid("C:")) {
    // A start-up file that is there but cannot be read would silently give
    // another environment, and with it other proposals: nothing runs then.
    constexpr const char* AUTOEXEC = "C:\\AUTOEXEC.BAT";
    std::string host;
    struct stat st;
    const bool resolved = dos->resolve(AUTOEXEC, host);
    const bool examined = resolved && ::lstat(host.c_str(), &st) == 0;
    const int why = examined ? 0 : errno;
    // A directory of that name is no start-up file.
    const bool present = examined && !S_ISDIR(st.st_mode);
    if (resolved && !examined && why != ENOENT && why != ENOTDIR) {
      error = std::string(AUTOEXEC) + " cannot be examined: " + std::strerror(why);
      return nullptr;
    }
    std::string text;
    if (present && !read_whole(*dos, AUTOEXEC, text)) {
      error = std::string(AUTOEXEC) + " cannot be read";
      return nullptr;
    }
    if (present) env_apply_autoexec(dos->environment_, text);
  }
  for (const auto& [name, value] : config.env) env_set(dos->environment_, name, value);
  return dos;
}

HostDos::~HostDos() {
  for (auto& open : files_)
    if (open.drive != nullptr) open.drive->close(open.file);
}

Drive* HostDos::locate(const char* dos_path, DriveParts& parts, int* drive_out) {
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

bool HostDos::resolve(const char* dos_path, std::string& host_path, std::vector<std::string>* parts,
                      int* drive_out) {
  DriveParts written;
  int number = 0;
  Drive* drive = locate(dos_path, written, &number);
  if (drive == nullptr || !drive->host_path(written, host_path)) return false;
  if (parts != nullptr && !drive->resolve(written, *parts)) return false;
  if (drive_out != nullptr) *drive_out = number;
  return true;
}

bool HostDos::find_file(const char* dos_path, std::vector<std::string>& parts, int& drive_out) {
  DriveParts written;
  Drive* drive = locate(dos_path, written, &drive_out);
  if (drive == nullptr || !drive->resolve(written, parts)) return false;
  const int file = drive->open(written, OpenMode::read);
  if (file < 0) return false;
  drive->close(file);
  return true;
}

std::string HostDos::current_host_dir() {
  std::string host;
  if (!resolve(".", host)) return drives_[disk_drive_ - 1].drive->host_root();
  return host;
}

int HostDos::current_dir_fd() {
  const DriveSlot& slot = drives_[disk_drive_ - 1];
  return slot.drive->open_dir(slot.cwd);
}

void HostDos::forget_names() {
  for (auto& slot : drives_)
    if (slot.drive != nullptr) slot.drive->forget_names();
  for (auto& disk : disks_) disk.drive->forget_names();
}

int HostDos::current_drive() { return disk_drive_; }

bool HostDos::drive_valid(const char* letter_colon) {
  if (!has_drive_prefix(letter_colon) || !is_drive_letter(letter_colon[0])) return false;
  return drives_[drive_number(letter_colon[0]) - 1].drive != nullptr;
}

bool HostDos::free_space(int drive, std::uint64_t& bytes) {
  const int number = drive == 0 ? disk_drive_ : drive;
  if (number < 1 || number > 26 || drives_[number - 1].drive == nullptr) return false;
  return drives_[number - 1].drive->free_space(bytes);
}

bool HostDos::change_dir(const char* path) {
  DriveParts written, matched;
  int number = 0;
  Drive* drive = locate(path, written, &number);
  if (drive == nullptr || !drive->resolve(written, matched) || !drive->is_dir(written)) return false;
  drives_[number - 1].cwd = matched;
  return true;
}

// The disk drive is write-protected: the user's disks never change.
bool HostDos::make_dir(const char* path) {
  DriveParts parts;
  int number = 0;
  Drive* drive = locate(path, parts, &number);
  return drive != nullptr && number != disk_drive_ && drive->make_dir(parts);
}

bool HostDos::label_find_first(LabelRecord& record) {
  label_next_ = 0;
  return label_find_next(record);
}

bool HostDos::label_find_next(LabelRecord& record) {
  const Disk& disk = disks_[disk_in_drive_];
  const auto labels = disk_labels(disk.has_label, disk.label, *disk.drive);
  if (label_next_ >= labels.size()) return false;
  std::snprintf(record.name, sizeof record.name, "%s", labels[label_next_++].c_str());
  return true;
}

int HostDos::find_disk(const char* wanted) {
  const std::string want = dos_upper(wanted);
  for (std::size_t i = 0; i < disks_.size(); ++i)
    for (const auto& label : disk_labels(disks_[i].has_label, disks_[i].label, *disks_[i].drive))
      if (dos_upper(label) == want) return static_cast<int>(i);
  return -1;
}

bool HostDos::has_disk(const char* wanted) { return find_disk(wanted) >= 0; }

void HostDos::change_disk(const char* wanted) {
  const int found = find_disk(wanted);
  if (found < 0) return;
  disk_in_drive_ = static_cast<std::size_t>(found);
  DriveSlot& slot = drives_[disk_drive_ - 1];
  slot.drive = disks_[disk_in_drive_].drive;
  slot.cwd.clear();
}

HostDos::OpenFile* HostDos::open_file_of(int handle) {
  if (handle < 0 || static_cast<std::size_t>(handle) >= files_.size()) return nullptr;
  OpenFile& open = files_[static_cast<std::size_t>(handle)];
  return open.drive == nullptr ? nullptr : &open;
}

int HostDos::open_file(const char* path, OpenMode mode) {
  DriveParts parts;
  int number = 0;
  if (locate(path, parts, &number) == nullptr) return -1;
  if (mode != OpenMode::read && number == disk_drive_) return -1;
  const std::shared_ptr<Drive>& drive = drives_[number - 1].drive;
  const int file = drive->open(parts, mode);
  if (file < 0) return -1;
  std::size_t handle = 0;
  while (handle < files_.size() && files_[handle].drive != nullptr) ++handle;
  if (handle == files_.size()) files_.emplace_back();
  files_[handle] = OpenFile{drive, file};
  return static_cast<int>(handle);
}

long HostDos::read_file(int handle, void* buffer, std::size_t count) {
  OpenFile* open = open_file_of(handle);
  return open == nullptr ? -1 : open->drive->read(open->file, buffer, count);
}

long HostDos::write_file(int handle, const void* buffer, std::size_t count) {
  OpenFile* open = open_file_of(handle);
  return open == nullptr ? 0 : open->drive->write(open->file, buffer, count);
}

bool HostDos::truncate_file(int handle) {
  OpenFile* open = open_file_of(handle);
  return open != nullptr && open->drive->truncate(open->file);
}

bool HostDos::close_file(int handle) {
  OpenFile* open = open_file_of(handle);
  if (open == nullptr) return false;
  const bool closed = open->drive->close(open->file);
  *open = OpenFile{};
  return closed;
}

bool HostDos::same_file(int handle_a, int handle_b) {
  OpenFile* a = open_file_of(handle_a);
  OpenFile* b = open_file_of(handle_b);
  FileIdentity id_a, id_b;
  if (a == nullptr || b == nullptr) return false;
  if (!a->drive->identity(a->file, id_a) || !b->drive->identity(b->file, id_b)) return false;
  return id_a == id_b;
}

bool HostDos::delete_file(const char* path) {
  DriveParts parts;
  int number = 0;
  Drive* drive = locate(path, parts, &number);
  return drive != nullptr && number != disk_drive_ && drive->remove(parts);
}

void HostDos::write_out(const char* data, std::size_t count) { console_->write(data, count); }

bool HostDos::read_line(std::string& line) { return console_->read_line(line); }

void HostDos::discard_input() { console_->discard(); }

int HostDos::read_key() { return console_->read_key(); }

void HostDos::expect(const Question& question) { console_->expect(question); }

bool HostDos::get_env(const char* name, std::string& value) {
  const std::string* found = env_find(environment_, name);
  if (found == nullptr) return false;
  value = *found;
  return true;
}

// The DOS environment only: the process environment stays as it was started.
void HostDos::set_env(const char* name, const std::string& value) { env_set(environment_, name, value); }

}  // namespace dosinst
