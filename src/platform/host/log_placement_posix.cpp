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
// their paths shares, and apart from them the files it reads as disks
// (images, archives). Paths that are not there are neither.
void machine_places(const HostConfig& config, std::vector<Folder>& folders, std::vector<Folder>& files) {
  auto add = [&](const std::string& path, std::string folder_name, std::string file_name) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) folders.push_back(Folder{st.st_dev, st.st_ino, std::move(folder_name)});
    else if (S_ISREG(st.st_mode)) files.push_back(Folder{st.st_dev, st.st_ino, std::move(file_name)});
  };
  for (const auto& [letter, dir] : config.drives)
    add(dir, std::string("drive ") + letter + ":",
        std::string("the image of drive ") + letter + ":, which the installation writes");
  for (const HostDisk& disk : config.disks)
    add(disk.dir, "the disk folder '" + disk.dir + "'",
        "the disk '" + disk.dir + "', which the installation reads");
  if (!config.set.empty())
    add(config.set, "the set folder '" + config.set + "'",
        "the set '" + config.set + "', which the installation reads");
  else if (config.disks.empty()) add(".", "the disk folder '.'", "");
}

}  // namespace

bool log_outside_drives(const std::string& log, const HostConfig& config, std::string& error) {
  return file_outside_drives(log, "log", config, error);
}

bool file_outside_drives(const std::string& log, const char* what, const HostConfig& config,
                         std::string& error) {
  std::vector<Folder> folders, files;
  machine_places(config, folders, files);
  // A file written over a disk's own file would change what the installation reads.
  struct stat log_st;
  if (::stat(log.c_str(), &log_st) == 0)
    for (const Folder& file : files)
      if (file.dev == log_st.st_dev && file.ino == log_st.st_ino) {
        error = std::string(what) + " '" + log + "' is " + file.name;
        return false;
      }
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
        error = std::string(what) + " '" + log + "' is inside " + folder.name +
                ", where the installation could change it";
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
