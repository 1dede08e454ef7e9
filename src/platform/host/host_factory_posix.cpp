// The host factory of the DOS machine: its drives and disks from the
// command line, the process environment, the start-up file of drive C:.
#include "platform/host/host_dos.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/archive/set_source.h"
#include "platform/dos_names.h"
#include "platform/dos_path.h"
#include "platform/drives/drive_kinds.h"
#include "platform/drives/drive_local.h"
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

// The labels of one --disk: one, or for an archive of several disks a list.
std::vector<std::string> split_labels(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
    out.push_back(text.substr(start, comma - start));
  out.push_back(text.substr(start));
  return out;
}

// The disks of `--set PATH`: a folder's disk folders and images as found,
// each a disk of its own; an archive or an image file is one --disk.
bool set_disks(const std::string& path, std::vector<HostDisk>& out, std::string& error) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    out.push_back(HostDisk{false, "", path});
    return true;
  }
  FoundSet set;
  if (!find_set_at(path, ArchiveLimits(), set, error)) {
    error = "set " + error;
    return false;
  }
  for (const FoundDisk& disk : set.disks) out.push_back(HostDisk{false, "", disk.name});
  return true;
}

}  // namespace

HostDos::HostDos(Console& console) : DosMachine(console) {}

HostDos::~HostDos() = default;

std::unique_ptr<HostDos> HostDos::create(const HostConfig& config, Console& console, std::string& error) {
  std::unique_ptr<HostDos> dos(new HostDos(console));
  dos->set_disk_drive(config.disk_drive);
  dos->programs_ = std::make_unique<ProgramRouter>(config.dosbox);
  dos->program_view_ = config.program_view;
  for (const auto& [letter, dir] : config.drives) {
    std::string why;
    std::shared_ptr<Drive> drive = open_machine_drive(dir, why);
    if (drive == nullptr) {
      error = "drive " + std::string(1, letter) + ": " + why;
      return nullptr;
    }
    dos->set_drive(letter, std::move(drive));
  }
  std::vector<HostDisk> disks = config.disks;
  if (!config.set.empty() && !set_disks(config.set, disks, error)) return nullptr;
  if (disks.empty()) disks.push_back(HostDisk{false, "", "."});
  for (const auto& disk : disks) {
    std::vector<OpenedDisk> opened;
    if (!open_disks(disk.dir, opened, error)) return nullptr;
    const std::vector<std::string> labels =
        disk.has_label ? split_labels(disk.label) : std::vector<std::string>();
    if (labels.size() > opened.size()) {
      error = "disk '" + disk.dir + "' is given " + std::to_string(labels.size()) + " labels for " +
              std::to_string(opened.size()) + (opened.size() == 1 ? " disk" : " disks");
      return nullptr;
    }
    for (std::size_t i = 0; i < opened.size(); ++i) {
      dos->add_disk(i < labels.size(), i < labels.size() ? labels[i] : "", std::move(opened[i].drive));
      dos->disk_names_.push_back(opened[i].name);
    }
  }

  for (char** p = environ; p != nullptr && *p != nullptr; ++p) dos->process_env_.emplace_back(*p);
  for (auto& entry : dos->process_env_) dos->process_envp_.push_back(entry.data());
  dos->process_envp_.push_back(nullptr);
  dos->host_env_ = config.host_env;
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

}  // namespace dosinst
