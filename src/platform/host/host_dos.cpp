#include "platform/host/host_dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/dos_names.h"
#include "platform/dos_path.h"

extern char** environ;

namespace dosinst {

namespace {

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
    if (dos_equal_nocase(entry, name) && (best.empty() || entry < best)) best = entry;
  }
  ::closedir(d);
  return exact ? name : best;
}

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

}  // namespace

std::unique_ptr<HostDos> HostDos::create(const HostConfig& config, std::string& error) {
  std::unique_ptr<HostDos> dos(new HostDos());
  dos->disk_drive_ = drive_number(config.disk_drive);
  for (const auto& [letter, dir] : config.drives) {
    Drive& drive = dos->drives_[drive_number(letter) - 1];
    if (!real_directory(dir, drive.root)) {
      error = "drive " + std::string(1, letter) + ": " + missing_directory(dir);
      return nullptr;
    }
    drive.valid = true;
  }
  dos->disks_ = config.disks;
  if (dos->disks_.empty()) dos->disks_.push_back(HostDisk{false, "", "."});
  for (auto& disk : dos->disks_) {
    std::string real;
    if (!real_directory(disk.dir, real)) {
      error = "disk " + missing_directory(disk.dir);
      return nullptr;
    }
    disk.dir = real;
  }
  Drive& disk_drive = dos->drives_[dos->disk_drive_ - 1];
  disk_drive.valid = true;
  disk_drive.root = dos->disks_[0].dir;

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
    const bool present = resolved && ::lstat(host.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
    if (resolved && !present && errno != ENOENT && errno != ENOTDIR) {
      error = std::string(AUTOEXEC) + " cannot be examined: " + std::strerror(errno);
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

HostDos::~HostDos() = default;

bool HostDos::resolve(const char* dos_path, std::string& host_path, std::vector<std::string>* parts,
                      int* drive_out) {
  DosPath parsed;
  if (!split_dos_path(dos_path, parsed)) return false;
  const int drive_number = parsed.drive == 0 ? disk_drive_ : parsed.drive;
  const Drive& drive = drives_[drive_number - 1];
  if (!drive.valid) return false;
  const auto components =
      apply_dos_parts(parsed.rooted ? std::vector<std::string>{} : drive.cwd, parsed.parts);

  std::string host = drive.root;
  std::vector<std::string> matched;
  bool missing = false;
  for (const auto& component : components) {
    // The whole name first, so that long host names are found; then the
    // name as DOS cuts it, which is also the name a new entry gets.
    const std::string cut = dos_cut_name(component);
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
      if (::realpath(candidate.c_str(), real) == nullptr || !inside(drive.root, real)) return false;
      candidate = real;
    }
    host = candidate;
    matched.push_back(name);
  }
  host_path = host;
  if (parts != nullptr) *parts = matched;
  if (drive_out != nullptr) *drive_out = drive_number;
  return true;
}

std::string HostDos::current_host_dir() {
  std::string host;
  if (!resolve(".", host)) return drives_[disk_drive_ - 1].root;
  return host;
}

int HostDos::current_drive() { return disk_drive_; }

bool HostDos::drive_valid(const char* letter_colon) {
  if (!has_drive_prefix(letter_colon) || !is_drive_letter(letter_colon[0])) return false;
  return drives_[drive_number(letter_colon[0]) - 1].valid;
}

bool HostDos::free_space(int drive, std::uint64_t& bytes) {
  const int number = drive == 0 ? disk_drive_ : drive;
  if (number < 1 || number > 26 || !drives_[number - 1].valid) return false;
  struct statvfs vfs;
  if (::statvfs(drives_[number - 1].root.c_str(), &vfs) != 0) return false;
  bytes = static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  return true;
}

bool HostDos::change_dir(const char* path) {
  std::string host;
  std::vector<std::string> parts;
  int drive = 0;
  if (!resolve(path, host, &parts, &drive)) return false;
  struct stat st;
  if (::stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  drives_[drive - 1].cwd = parts;
  return true;
}

std::string HostDos::written_leaf(const char* dos_path) {
  DosPath parsed;
  if (!split_dos_path(dos_path, parsed)) return {};
  const int drive_number = parsed.drive == 0 ? disk_drive_ : parsed.drive;
  const auto components = apply_dos_parts(
      parsed.rooted ? std::vector<std::string>{} : drives_[drive_number - 1].cwd, parsed.parts);
  return components.empty() ? std::string{} : components.back();
}

bool HostDos::may_create(const char* dos_path, const std::string& host) {
  struct stat st;
  if (::lstat(host.c_str(), &st) == 0) return true;
  return dos_name_creatable(written_leaf(dos_path));
}

bool HostDos::make_dir(const char* path) {
  std::string host;
  if (!resolve(path, host) || !may_create(path, host)) return false;
  return ::mkdir(host.c_str(), 0777) == 0;
}

bool HostDos::label_find_first(LabelRecord& record) {
  const HostDisk& disk = disks_[disk_in_drive_];
  if (!disk.has_label) return false;
  const std::string name = label_search_form(disk.label);
  std::snprintf(record.name, sizeof record.name, "%s", name.c_str());
  return true;
}

bool HostDos::label_find_next(LabelRecord&) { return false; }

void HostDos::change_disk(const char* wanted) {
  const std::string want = dos_upper(wanted);
  for (std::size_t i = 0; i < disks_.size(); ++i) {
    if (!disks_[i].has_label || dos_upper(label_search_form(disks_[i].label)) != want) continue;
    disk_in_drive_ = i;
    Drive& drive = drives_[disk_drive_ - 1];
    drive.root = disks_[i].dir;
    drive.cwd.clear();
    return;
  }
}

int HostDos::open_file(const char* path, OpenMode mode) {
  std::string host;
  if (!resolve(path, host)) return -1;
  if (mode == OpenMode::write_create && !may_create(path, host)) return -1;
  int flags = O_CLOEXEC | O_NOFOLLOW;
  switch (mode) {
    case OpenMode::read: flags |= O_RDONLY; break;
    case OpenMode::write_create: flags |= O_WRONLY | O_CREAT; break;
    case OpenMode::write_append: flags |= O_WRONLY | O_APPEND; break;
  }
  const int fd = ::open(host.c_str(), flags, 0666);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

long HostDos::read_file(int handle, void* buffer, std::size_t count) {
  auto* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(handle, out + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long>(done);
}

long HostDos::write_file(int handle, const void* buffer, std::size_t count) {
  const auto* in = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(handle, in + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long>(done);
}

bool HostDos::truncate_file(int handle) {
  // An empty file is left alone: on ext4 a truncation marks the file for
  // writing out at its close, which would make every new copy wait there.
  struct stat st;
  if (::fstat(handle, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) return true;
  return ::ftruncate(handle, 0) == 0;
}

bool HostDos::close_file(int handle) { return ::close(handle) == 0; }

bool HostDos::same_file(int handle_a, int handle_b) {
  struct stat a, b;
  if (::fstat(handle_a, &a) != 0 || ::fstat(handle_b, &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool HostDos::delete_file(const char* path) {
  std::string host;
  if (!resolve(path, host)) return false;
  struct stat st;
  if (::lstat(host.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return ::unlink(host.c_str()) == 0;
}

void HostDos::write_out(const char* data, std::size_t count) { console_.write(data, count); }

bool HostDos::read_line(std::string& line) { return console_.read_line(line); }

void HostDos::discard_input() { console_.discard(); }

int HostDos::read_key() { return console_.read_key(); }

bool HostDos::get_env(const char* name, std::string& value) {
  const std::string* found = env_find(environment_, name);
  if (found == nullptr) return false;
  value = *found;
  return true;
}

// The DOS environment only: the process environment stays as it was started.
void HostDos::set_env(const char* name, const std::string& value) { env_set(environment_, name, value); }

}  // namespace dosinst
