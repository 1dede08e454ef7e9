/*
 * Maps DOS paths to host paths and files through the drive that locate() picks, and supplies the
 * directory and environment for programs started on the host.
 */
#include "platform/host/host_dos.h"

#include <cstdio>

namespace dosinst {

bool HostDos::resolve(const char* dos_path, std::string& host_path, std::vector<std::string>* parts,
                      int* drive_out) {
  DriveParts written;
  int number = 0;
  Drive* drive = locate(dos_path, written, &number);
  if (drive == nullptr || !drive->host_path(written, host_path)) return false;
  // A failure here comes after host_path was passed to the drive, so callers must not use it on
  // false; drive_out is still untouched.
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

void HostDos::note(const std::string& line) { std::fprintf(stderr, "dosinst: %s\n", line.c_str()); }

std::string HostDos::current_host_dir() {
  std::string host;
  // Drive numbers count from 1, slots from 0: A: is 1, in drives_[0].
  if (!resolve(".", host)) return drives_[disk_drive_ - 1].drive->host_root();
  return host;
}

int HostDos::current_dir_fd() {
  const DriveSlot& slot = drives_[disk_drive_ - 1];
  return slot.drive->open_dir(slot.cwd);
}

char* const* HostDos::host_program_environment() {
  if (!host_env_) return process_envp_.data();
  // Rebuilding invalidates the array an earlier call returned.
  program_env_.clear();
  program_envp_.clear();
  for (const auto& [name, value] : environment_.entries) program_env_.push_back(name + "=" + value);
  // Pointers are taken only once all strings are in place, since a growing vector moves them.
  for (auto& entry : program_env_) program_envp_.push_back(entry.data());
  program_envp_.push_back(nullptr);
  return program_envp_.data();
}

}  // namespace dosinst
