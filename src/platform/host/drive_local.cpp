/*
 * Maps DOS paths onto a directory tree of the host. The drive keeps the real path of its root, and
 * the methods that take DriveParts first go through resolve_host, which matches names without
 * regard to case and refuses symbolic links leading out of the root. The open method yields a
 * plain host descriptor, which read, write, truncate, identity and close then take directly.
 * Nothing is cached between calls, so a path is looked up afresh each time.
 */
#include "platform/host/drive_local.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/dos_names.h"
#include "platform/dos_path.h"

namespace dosinst {

namespace {

// The result is absolute and free of links, which `inside` relies on when it compares paths as
// text. `real` is left alone on failure.
bool real_directory(const std::string& path, std::string& real) {
  char buffer[PATH_MAX];
  if (::realpath(path.c_str(), buffer) == nullptr) return false;
  struct stat st;
  if (::stat(buffer, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  real = buffer;
  return true;
}

// Why `path` is no directory to work in.
std::string missing_directory(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) return "'" + path + "' is not a directory";
  return "directory '" + path + "' does not exist";
}

// The character after the root must be a slash: with root "/srv/c", "/srv/c/x" is inside but
// "/srv/cd" is not. Root "/" is handled apart because it already ends in one.
bool inside(const std::string& root, const std::string& path) {
  if (path == root) return true;
  if (root == "/") return true;
  return path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/';
}

// The entry of `dir` that `name` names: the exact spelling when present,
// else the first entry in byte order that matches without regard to the
// case of ASCII letters. Empty when nothing matches.
std::string match_entry(const std::string& dir, const std::string& name) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return {};
  std::string best;
  bool exact = false;
  while (const dirent* e = ::readdir(d)) {
    const std::string entry = e->d_name;
    if (entry == "." || entry == "..") continue;
    if (entry == name) {
      exact = true;
      break;
    }
    // readdir gives no fixed order, so keeping the smallest spelling makes the choice repeatable:
    // for "readme.txt", "README.TXT" wins over "Readme.txt".
    if (dos_equal_nocase(entry, name) && (best.empty() || entry < best)) best = entry;
  }
  ::closedir(d);
  return exact ? name : best;
}

}  // namespace

std::unique_ptr<LocalDrive> LocalDrive::open(const std::string& dir, std::string& error) {
  std::string root;
  if (!real_directory(dir, root)) {
    error = missing_directory(dir);
    return nullptr;
  }
  return std::unique_ptr<LocalDrive>(new LocalDrive(root));
}

// Succeeds for paths that do not exist yet, so callers must test existence themselves. With root
// "/srv/c" holding "games", the parts GAMES and NEW give "/srv/c/games/NEW" if the cut leaves NEW
// as it is. False means a link that is broken or leaves the root; the outputs are then untouched.
bool LocalDrive::resolve_host(const DriveParts& parts, std::string& host_path, DriveParts* matched_out) {
  std::string host = root_;
  DriveParts matched;
  bool missing = false;
  for (const auto& component : parts) {
    // The whole name first, so that long host names are found; then the
    // name as DOS cuts it, which is also the name a new entry gets.
    const std::string cut = dos_cut_name(component);
    // Once one component is missing there is no directory below it to search, so the rest just
    // take their cut names.
    std::string name = missing ? std::string{} : match_entry(host, component);
    if (name.empty() && !missing && cut != component) name = match_entry(host, cut);
    if (name.empty()) {
      missing = true;
      name = cut;
    }
    std::string candidate = (host == "/" ? "" : host) + "/" + name;
    struct stat st;
    if (!missing && ::lstat(candidate.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      char real[PATH_MAX];
      // Continuing from the real path keeps later components checked against where the link leads,
      // while `matched` keeps the link's own name.
      if (::realpath(candidate.c_str(), real) == nullptr || !inside(root_, real)) return false;
      candidate = real;
    }
    host = candidate;
    matched.push_back(name);
  }
  host_path = host;
  if (matched_out != nullptr) *matched_out = matched;
  return true;
}

bool LocalDrive::resolve(const DriveParts& parts, DriveParts& matched) {
  std::string host;
  return resolve_host(parts, host, &matched);
}

bool LocalDrive::host_path(const DriveParts& parts, std::string& host) {
  return resolve_host(parts, host, nullptr);
}

bool LocalDrive::is_dir(const DriveParts& parts) {
  std::string host;
  if (!resolve_host(parts, host, nullptr)) return false;
  struct stat st;
  return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The name rule applies to new entries only; a host file that already exists may be written
// whatever its name.
bool LocalDrive::may_create(const DriveParts& parts, const std::string& host) {
  struct stat st;
  if (::lstat(host.c_str(), &st) == 0) return true;
  return dos_name_creatable(parts.empty() ? std::string{} : parts.back());
}

bool LocalDrive::make_dir(const DriveParts& parts) {
  std::string host;
  if (!resolve_host(parts, host, nullptr) || !may_create(parts, host)) return false;
  return ::mkdir(host.c_str(), 0777) == 0;
}

bool LocalDrive::free_space(std::uint64_t& bytes) {
  struct statvfs vfs;
  if (::statvfs(root_.c_str(), &vfs) != 0) return false;
  // f_bavail counts the blocks open to unprivileged users, in units of f_frsize. Widening before
  // the multiplication keeps large disks from overflowing.
  bytes = static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  return true;
}

int LocalDrive::open(const DriveParts& parts, OpenMode mode) {
  std::string host;
  if (!resolve_host(parts, host, nullptr)) return -1;
  if (mode == OpenMode::write_create && !may_create(parts, host)) return -1;
  // resolve_host has already replaced links by their targets, so O_NOFOLLOW refuses a link that
  // appears at the last component afterwards.
  int flags = O_CLOEXEC | O_NOFOLLOW;
  switch (mode) {
    case OpenMode::read: flags |= O_RDONLY; break;
    // Without O_TRUNC an existing file keeps its bytes until truncate is called. Appending has no
    // O_CREAT, so it needs an existing file.
    case OpenMode::write_create: flags |= O_WRONLY | O_CREAT; break;
    case OpenMode::write_append: flags |= O_WRONLY | O_APPEND; break;
  }
  const int fd = ::open(host.c_str(), flags, 0666);
  if (fd < 0) return -1;
  struct stat st;
  // The host lets a directory be opened for reading, so that case is turned away here.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Loops over short reads, so a count below the one asked for means end of file. An error gives -1
// even after some bytes arrived.
long LocalDrive::read(int file, void* buffer, std::size_t count) {
  auto* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(file, out + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long>(done);
}

// Unlike read, a failure gives the bytes written so far, not -1; callers must compare the result
// with `count` to notice a full disk.
long LocalDrive::write(int file, const void* buffer, std::size_t count) {
  const auto* in = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(file, in + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long>(done);
}

bool LocalDrive::truncate(int file) {
  // An empty file is left alone: on ext4 a truncation marks the file for
  // writing out at its close, which would make every new copy wait there.
  struct stat st;
  if (::fstat(file, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) return true;
  return ::ftruncate(file, 0) == 0;
}

bool LocalDrive::close(int file) { return ::close(file) == 0; }

bool LocalDrive::identity(int file, FileIdentity& out) {
  struct stat st;
  if (::fstat(file, &st) != 0) return false;
  // Device and inode together name a file, so two descriptors of one file compare alike even when
  // opened through different hard links.
  out = FileIdentity{0, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), 0};
  return true;
}

bool LocalDrive::remove(const DriveParts& parts) {
  std::string host;
  if (!resolve_host(parts, host, nullptr)) return false;
  struct stat st;
  // Directories and missing names are refused before unlink is tried.
  if (::lstat(host.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return ::unlink(host.c_str()) == 0;
}

}  // namespace dosinst
