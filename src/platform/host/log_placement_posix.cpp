#include "platform/host/log_placement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace dosinst {

namespace {

struct Folder {
  dev_t dev;
  ino_t ino;
  std::string name;  // for the message
};

// The folders of the machine by their identity, which every spelling of
// their paths shares. Images and paths that are not there are no folders.
std::vector<Folder> machine_folders(const HostConfig& config) {
  std::vector<Folder> folders;
  auto add = [&folders](const std::string& dir, std::string name) {
    struct stat st;
    if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      folders.push_back(Folder{st.st_dev, st.st_ino, std::move(name)});
  };
  for (const auto& [letter, dir] : config.drives) add(dir, std::string("drive ") + letter + ":");
  for (const HostDisk& disk : config.disks) add(disk.dir, "the disk folder '" + disk.dir + "'");
  if (config.disks.empty()) add(".", "the disk folder '.'");
  return folders;
}

}  // namespace

bool log_outside_drives(const std::string& log, const HostConfig& config, std::string& error) {
  const std::vector<Folder> folders = machine_folders(config);
  const auto slash = log.rfind('/');
  const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : log.substr(0, slash);
  // From the folder the log goes into up to the root, one ".." at a time:
  // each folder on the way is the same object whatever path led to it.
  int fd = ::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  // A folder that cannot be opened takes no log either; creating it says so.
  if (fd < 0) return true;
  bool outside = true;
  for (;;) {
    struct stat st;
    if (::fstat(fd, &st) != 0) break;
    for (const Folder& folder : folders)
      if (folder.dev == st.st_dev && folder.ino == st.st_ino) {
        error = "log '" + log + "' is inside " + folder.name + ", where the installation could change it";
        outside = false;
      }
    if (!outside) break;
    const int up = ::openat(fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat up_st;
    const bool at_root =
        up < 0 || ::fstat(up, &up_st) != 0 || (up_st.st_dev == st.st_dev && up_st.st_ino == st.st_ino);
    ::close(fd);
    fd = up;
    if (at_root) break;
  }
  if (fd >= 0) ::close(fd);
  return outside;
}

}  // namespace dosinst
