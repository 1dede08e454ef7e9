/*
 * Stages a DOS machine for a test and lets the test look at the outcome. Paths given to the
 * staging and query methods go through place(), which finds the memory drive and the key on it;
 * the work is then done on that drive's nodes or failure sets. Drives and disks are shared with
 * DosMachine, so both sides see the same contents. Started programs are recorded, not run.
 */
#include "support/memory_dos.h"

#include "platform/dos_path.h"
#include "platform/streams/console_line.h"

namespace dosinst::testing {

bool MemoryConsole::read_line(std::string& line) {
  return read_console_line(
      [this]() -> int {
        // The cast keeps a byte 0xFF apart from the -1 that means the end of the input.
        return input_pos < input.size() ? static_cast<unsigned char>(input[input_pos++]) : -1;
      },
      line);
}

int MemoryConsole::read_key() {
  if (input_pos >= input.size()) return KEY_NONE;
  return static_cast<unsigned char>(input[input_pos++]);
}

void MemoryDos::add_drive(char letter) {
  auto drive = std::make_shared<MemoryDrive>();
  // Both maps hold the same object, so what a test changes here is what the machine sees.
  drives_memory_[drive_number(letter)] = drive;
  set_drive(letter, drive);
}

int MemoryDos::add_disk(std::vector<std::string> labels) {
  auto drive = std::make_shared<MemoryDrive>();
  drive->volume_labels = std::move(labels);
  disks_memory_.push_back(drive);
  DosMachine::add_disk(false, "", drive);
  // The index is the disk's place in `disks_memory_`, as disk() expects it.
  return static_cast<int>(disks_memory_.size()) - 1;
}

MemoryDrive& MemoryDos::drive_volume(char letter) {
  // The current drive stands for whichever disk is in it; any other letter must have been added
  // before, or at() throws.
  if (drive_number(letter) == current_drive()) {
    if (disks_memory_.empty()) add_disk({});
    return disk(disk_in_drive());
  }
  return *drives_memory_.at(drive_number(letter));
}

MemoryDrive* MemoryDos::place(const std::string& path, std::string& key) {
  // Even a mere query such as file() adds an unlabelled disk when there is none yet.
  if (disks_memory_.empty()) add_disk({});
  DriveParts parts;
  int number = 0;
  if (locate(path.c_str(), parts, &number) == nullptr) return nullptr;
  // Drive numbers count from 1 here: 3 gives 'A' + 2, which is 'C'.
  MemoryDrive* drive = &drive_volume(static_cast<char>('A' + number - 1));
  key = drive->key_of(parts);
  return drive;
}

void MemoryDos::put_file(const std::string& path, const std::string& data) {
  std::string key;
  if (MemoryDrive* drive = place(path, key)) drive->put_file(key, data);
}

void MemoryDos::put_dir(const std::string& path) {
  std::string key;
  // An empty key is the root, which has no node of its own.
  if (MemoryDrive* drive = place(path, key); drive != nullptr && !key.empty()) drive->put_dir(key);
}

std::optional<std::string> MemoryDos::file(const std::string& path) {
  std::string key;
  MemoryDrive* drive = place(path, key);
  if (drive == nullptr) return std::nullopt;
  // find() instead of [] keeps a query from creating the entry it asks about.
  const auto it = drive->nodes.find(key);
  if (it == drive->nodes.end() || it->second.dir) return std::nullopt;
  return it->second.data;
}

bool MemoryDos::is_dir(const std::string& path) {
  std::string key;
  MemoryDrive* drive = place(path, key);
  if (drive == nullptr) return false;
  if (key.empty()) return true;
  const auto it = drive->nodes.find(key);
  return it != drive->nodes.end() && it->second.dir;
}

std::string MemoryDos::env(const char* name) {
  std::string value;
  get_env(name, value);
  return value;
}

// The failure is stored under the key the path has now. The file need not exist yet.
void MemoryDos::fail_open(const std::string& path) {
  std::string key;
  if (MemoryDrive* drive = place(path, key)) drive->fail_open.insert(key);
}

void MemoryDos::fail_read_after(const std::string& path, long bytes) {
  std::string key;
  if (MemoryDrive* drive = place(path, key)) drive->fail_read_after[key] = bytes;
}

void MemoryDos::fail_close(const std::string& path) {
  std::string key;
  if (MemoryDrive* drive = place(path, key)) drive->fail_close.insert(key);
}

int MemoryDos::open_handles() {
  int open = 0;
  // Disks that are not in the drive count too, so a handle left open on an earlier disk still
  // shows.
  for (const auto& [number, drive] : drives_memory_) open += drive->open_files();
  for (const auto& drive : disks_memory_) open += drive->open_files();
  return open;
}

int MemoryDos::start_program(const char*, const char* const* argv) {
  std::vector<std::string> args;
  for (auto p = argv; *p != nullptr; ++p) args.emplace_back(*p);
  started.push_back(args);
  return start_result;
}

int MemoryDos::run_interpreter(const char* const* argv) {
  std::vector<std::string> args{"interpreter"};
  for (auto p = argv; *p != nullptr; ++p) args.emplace_back(*p);
  started.push_back(args);
  return start_result;
}

}  // namespace dosinst::testing
