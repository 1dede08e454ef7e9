#include "platform/drives/drive_local.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/dos_names.h"
#include "platform/dos_path.h"

namespace dosinst {

namespace {

// Symbolic links followed in one path at most, as the kernel does.
constexpr int MAX_LINKS = 40;

// Directories of the last walk kept open at most (a DOS path has fewer).
constexpr std::size_t MAX_KEPT_DIRS = 32;

// Kept directories up to this many are checked one look each; deeper
// chains by the kernel's walk, which costs an open, its look and its close.
constexpr std::size_t LOOKS_BEFORE_KERNEL_WALK = 2;

// open_at_once: the entry is to be looked at first.
constexpr int LOOK_FIRST = -2;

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

// The components of a host path, empty ones and "." dropped.
std::vector<std::string> host_components(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    if (!part.empty() && part != ".") parts.push_back(std::move(part));
    start = end + 1;
  }
  return parts;
}

std::string folded(const std::string& name) {
  std::string out = name;
  for (char& c : out) c = dos_upper(c);
  return out;
}

// A name of one entry: not empty, not "." or "..", no '/' and no NUL.
bool plain_component(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

bool entry_there(int dir, const std::string& name, struct stat& st) {
  return ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

std::pair<std::uint64_t, std::uint64_t> key_of(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// The directory `path` below `dir`, walked by the kernel without following
// any link and without leaving `dir`: -1 and errno where it is not there so,
// ENOSYS (or EPERM, EINVAL where a filter or an older kernel refuses the
// call) where the kernel cannot walk so.
int open_beneath(int dir, const std::string& path) {
#ifdef SYS_openat2
  open_how how{};
  how.flags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  long fd;
  do fd = ::syscall(SYS_openat2, dir, path.c_str(), &how, sizeof how);
  while (fd < 0 && errno == EINTR);
  return static_cast<int>(fd);
#else
  (void)dir;
  (void)path;
  errno = ENOSYS;
  return -1;
#endif
}

// The flags of a file's open. Only regular files are kept: O_NONBLOCK
// makes a FIFO or a device neither block the open nor wait at a read, and
// has no effect on a regular file, so it stays.
int open_flags(OpenMode mode, bool exists) {
  int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
  switch (mode) {
    case OpenMode::read: flags |= O_RDONLY; break;
    // A file it makes can be read back (the run log's digest of a copy the
    // kernel makes).
    case OpenMode::write_create: flags |= (exists ? O_WRONLY : O_RDWR) | O_CREAT; break;
    case OpenMode::write_append: flags |= O_WRONLY | O_APPEND; break;
  }
  return flags;
}

int open_entry(int dir, const std::string& name, int flags) {
  int fd;
  do fd = ::openat(dir, name.c_str(), flags, 0666);
  while (fd < 0 && errno == EINTR);
  return fd;
}

bool same_time(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

struct LocalDrive::Look {
  struct stat st;
  bool seen = false;  // st is the entry's, looked at by its written name
};

// The directories of a walk, the root first; each but the root is owned.
struct LocalDrive::Walk {
  struct Place {
    int fd;
    std::string name;  // its entry in the directory above; empty for the root
    DirKey key;
  };
  std::vector<Place> dirs;
  std::size_t borrowed = 1;             // the first ones are the drive's, not closed here
  int* lender = nullptr;                // the drive's count of walks using its directories
  bool linked = false;                  // a link was followed
  std::string entry;                    // the entry in top(); empty: top() itself
  bool exists = false;                  // the entry is there
  bool parent_there = true;             // top() is the directory that holds it
  DriveParts matched;                   // the components as matched on the host
  std::size_t missing_from = SIZE_MAX;  // the first of them that is not there

  Walk() = default;
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;
  ~Walk() {
    back_to(1);
    if (lender != nullptr) --*lender;
  }
  int top() const { return dirs.back().fd; }
  void back_to(std::size_t size) {
    while (dirs.size() > size) {
      if (dirs.size() > borrowed) ::close(dirs.back().fd);
      dirs.pop_back();
    }
    borrowed = std::min(borrowed, dirs.size());
  }
};

LocalDrive::LocalDrive(std::string root, int root_fd, DirKey root_key)
    : root_(std::move(root)), root_fd_(root_fd), root_key_(root_key), root_parts_(host_components(root_)) {}

LocalDrive::~LocalDrive() {
  drop_dirs(0);
  ::close(root_fd_);
}

void LocalDrive::forget_names() {
  indexes_.clear();
  if (lent_ == 0) drop_dirs(0);
}

void LocalDrive::drop_dirs(std::size_t from) {
  while (kept_.size() > from) {
    ::close(kept_.back().fd);
    kept_.pop_back();
  }
}

// Whether the first `count` kept directories are still the host path of
// their names below the root, no link on the way: the kernel walks it in
// one call where it can, else (or with `each`) each is looked at in the one
// above.
bool LocalDrive::same_chain(std::size_t count, bool each) {
  struct stat st;
  if (kernel_walk_ && !each && count > LOOKS_BEFORE_KERNEL_WALK) {
    std::string path;
    for (std::size_t i = 0; i < count; ++i) (path += i == 0 ? "" : "/") += kept_[i].name;
    const int fd = open_beneath(root_fd_, path);
    if (fd >= 0) {
      const bool same = ::fstat(fd, &st) == 0 && key_of(st) == kept_[count - 1].key;
      ::close(fd);
      return same;
    }
    if (errno != ENOSYS && errno != EPERM && errno != EINVAL && errno != E2BIG) return false;
    kernel_walk_ = false;
  }
  int above = root_fd_;
  for (std::size_t i = 0; i < count; ++i) {
    if (!entry_there(above, kept_[i].name, st) || !S_ISDIR(st.st_mode) || key_of(st) != kept_[i].key)
      return false;
    above = kept_[i].fd;
  }
  return true;
}

std::size_t LocalDrive::reuse_dirs(const DriveParts& parts, Walk& out) {
  std::size_t count = 0;
  while (count < kept_.size() && count + 1 < parts.size() && kept_[count].component == parts[count]) ++count;
  if (count == 0) return 0;
  // Where a directory was found by another spelling than the written one,
  // the index of the one above is read again: each of them is then checked
  // to be the one its name leads to, not only the last.
  bool spelled = true;
  for (std::size_t i = 0; i < count; ++i) spelled = spelled && kept_[i].name == parts[i];
  if (!same_chain(count, !spelled)) {
    if (lent_ == 0) drop_dirs(0);
    return 0;
  }
  // Such a directory may have lost its place to a new entry: the name index
  // of the one above says.
  for (std::size_t i = 0; i < count; ++i) {
    if (kept_[i].name == parts[i]) continue;
    Look look;
    if (match_name(i == 0 ? root_fd_ : kept_[i - 1].fd, parts[i], look) != kept_[i].name) {
      count = i;
      break;
    }
  }
  if (count == 0) return 0;
  for (std::size_t i = 0; i < count; ++i) {
    out.dirs.push_back(Walk::Place{kept_[i].fd, kept_[i].name, kept_[i].key});
    out.matched.push_back(kept_[i].name);
  }
  out.borrowed = out.dirs.size();
  out.lender = &lent_;
  ++lent_;
  return count;
}

// After a walk that followed no link: its directories are kept for the
// next one, unless another walk still uses the kept ones.
void LocalDrive::keep_dirs(const DriveParts& parts, Walk& walk) {
  if (walk.linked || lent_ > (walk.lender != nullptr ? 1 : 0)) return;
  drop_dirs(walk.borrowed - 1);
  for (std::size_t i = walk.borrowed; i < walk.dirs.size() && kept_.size() < MAX_KEPT_DIRS; ++i) {
    kept_.push_back(KeptDir{parts[i - 1], walk.dirs[i].name, walk.dirs[i].fd, walk.dirs[i].key});
    walk.borrowed = i + 1;
  }
  if (walk.lender == nullptr && walk.borrowed > 1) {
    walk.lender = &lent_;
    ++lent_;
  }
}

std::unique_ptr<LocalDrive> LocalDrive::open(const std::string& dir, std::string& error) {
  std::string root;
  if (!real_directory(dir, root)) {
    error = missing_directory(dir);
    return nullptr;
  }
  const int fd = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    if (fd >= 0) ::close(fd);
    error = missing_directory(dir);
    return nullptr;
  }
  return std::unique_ptr<LocalDrive>(new LocalDrive(root, fd, key_of(st)));
}

LocalDrive::NameIndex* LocalDrive::index_of(int dir) {
  struct stat st;
  if (::fstat(dir, &st) != 0) return nullptr;
  const DirKey key = key_of(st);
  auto found = indexes_.find(key);
  if (found != indexes_.end() && same_time(found->second.changed, st.st_ctim)) return &found->second;
  if (found != indexes_.end()) indexes_.erase(found);

  // A directory that cannot be listed has no index: its entries are only
  // found by their exact names.
  const int list_fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (list_fd < 0) return nullptr;
  DIR* d = ::fdopendir(list_fd);
  if (d == nullptr) {
    ::close(list_fd);
    return nullptr;
  }
  NameIndex index;
  index.changed = st.st_ctim;
  while (const dirent* e = ::readdir(d)) {
    const std::string entry = e->d_name;
    if (entry == "." || entry == "..") continue;
    index.names[folded(entry)].push_back(entry);
  }
  ::closedir(d);
  for (auto& [key_name, entries] : index.names) std::sort(entries.begin(), entries.end());
  return &indexes_.insert_or_assign(key, std::move(index)).first->second;
}

LocalDrive::NameIndex* LocalDrive::current_index(int dir) {
  struct stat st;
  if (::fstat(dir, &st) != 0) return nullptr;
  const auto found = indexes_.find(key_of(st));
  return found != indexes_.end() && same_time(found->second.changed, st.st_ctim) ? &found->second : nullptr;
}

bool LocalDrive::index_current(int dir) { return current_index(dir) != nullptr; }

void LocalDrive::note_change(int dir, bool was_current, const std::string& name, bool added) {
  struct stat st;
  if (::fstat(dir, &st) != 0) return;
  const auto found = indexes_.find(key_of(st));
  if (found == indexes_.end()) return;
  if (!was_current) {
    indexes_.erase(found);
    return;
  }
  std::vector<std::string>& entries = found->second.names[folded(name)];
  const auto at = std::lower_bound(entries.begin(), entries.end(), name);
  if (added && (at == entries.end() || *at != name)) entries.insert(at, name);
  if (!added && at != entries.end() && *at == name) entries.erase(at);
  found->second.changed = st.st_ctim;
}

std::string LocalDrive::find_name(int dir, const std::string& name, Look& look) {
  if (entry_there(dir, name, look.st)) {
    look.seen = true;
    return name;
  }
  const NameIndex* index = index_of(dir);
  if (index == nullptr) return {};
  const auto found = index->names.find(folded(name));
  if (found == index->names.end() || found->second.empty()) return {};
  return found->second.front();
}

// The whole name first, so that long host names are found; then the name
// as DOS cuts it, which is also the name a new entry gets (empty: neither).
std::string LocalDrive::match_name(int dir, const std::string& component, Look& look) {
  look.seen = false;
  std::string name = find_name(dir, component, look);
  const std::string cut = dos_cut_name(component);
  if (name.empty() && cut != component) name = find_name(dir, cut, look);
  return name;
}

// Steps onto the host entry `name` of walk.top(). A directory that is not
// the last step is entered; the last step leaves its entry in `entry`
// (empty when it is walk.top() itself). A link is read and its target
// walked inside the drive; one that leads out, or nowhere, is `outside`.
LocalDrive::Step LocalDrive::follow(Walk& walk, const std::string& name, bool last, int& depth,
                                    std::string& entry, const Look* seen) {
  struct stat st;
  if (seen != nullptr) st = seen->st;
  else if (!entry_there(walk.top(), name, st)) return Step::missing;
  if (S_ISLNK(st.st_mode)) {
    walk.linked = true;
    if (++depth > MAX_LINKS) return Step::outside;
    char buffer[PATH_MAX];
    const ssize_t n = ::readlinkat(walk.top(), name.c_str(), buffer, sizeof buffer - 1);
    if (n <= 0) return Step::outside;
    const std::string target(buffer, static_cast<std::size_t>(n));
    std::vector<std::string> parts = host_components(target);
    if (target[0] == '/') {
      if (parts.size() < root_parts_.size() ||
          !std::equal(root_parts_.begin(), root_parts_.end(), parts.begin()))
        return Step::outside;
      parts.erase(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(root_parts_.size()));
      walk.back_to(1);
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (parts[i] == "..") {
        if (walk.dirs.size() == 1) return Step::outside;
        walk.back_to(walk.dirs.size() - 1);
        continue;
      }
      const bool target_last = i + 1 == parts.size();
      const Step step = follow(walk, parts[i], last && target_last, depth, entry, nullptr);
      if (step == Step::outside || step == Step::missing) return Step::outside;
      if (target_last) return step;
      if (step != Step::dir) return Step::outside;
    }
    // The target ends at a directory of the walk ("..", "." or the root).
    entry.clear();
    return last ? Step::entry : Step::dir;
  }
  if (last) {
    entry = name;
    return Step::entry;
  }
  if (!S_ISDIR(st.st_mode)) return Step::missing;
  const int fd = ::openat(walk.top(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // A directory swapped for something else since the look is missing; one
  // that is there and cannot be opened stops the path.
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR || errno == ELOOP ? Step::missing : Step::outside;
  if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) {
    ::close(fd);
    return Step::missing;
  }
  walk.dirs.push_back(Walk::Place{fd, name, key_of(st)});
  return Step::dir;
}

bool LocalDrive::walk(const DriveParts& parts, Walk& out, bool to_the_end) {
  out.dirs.push_back(Walk::Place{root_fd_, {}, root_key_});
  // Components come with "." and ".." applied; one that is still a step
  // of its own, or holds several, would be taken by the host as a path.
  for (const auto& component : parts)
    if (!plain_component(component)) return false;
  const std::size_t end = to_the_end || parts.empty() ? parts.size() : parts.size() - 1;
  for (std::size_t i = reuse_dirs(parts, out); i < end; ++i)
    if (!step(parts, i, out)) return false;
  keep_dirs(parts, out);
  return true;
}

bool LocalDrive::step(const DriveParts& parts, std::size_t i, Walk& out) {
  const std::string& component = parts[i];
  const bool last = i + 1 == parts.size();
  const bool missing = out.missing_from != SIZE_MAX;
  Look look;
  std::string name = missing ? std::string{} : match_name(out.top(), component, look);
  // Neither name is there (the look at them is the look of the step).
  const bool absent = name.empty();
  if (absent) name = dos_cut_name(component);
  out.matched.push_back(name);
  if (missing) return true;
  int depth = 0;
  std::string entry;
  switch (absent ? Step::missing : follow(out, name, last, depth, entry, look.seen ? &look : nullptr)) {
    case Step::outside: return false;
    case Step::dir: break;
    case Step::entry:
      out.entry = entry;
      out.exists = true;
      break;
    case Step::missing:
      out.missing_from = i;
      if (last) out.entry = name;
      else out.parent_there = false;
      break;
  }
  return true;
}

bool LocalDrive::resolve(const DriveParts& parts, DriveParts& matched) {
  Walk w;
  if (!walk(parts, w)) return false;
  matched = w.matched;
  return true;
}

bool LocalDrive::host_path(const DriveParts& parts, std::string& host) {
  Walk w;
  if (!walk(parts, w)) return false;
  std::vector<std::string> names;
  for (std::size_t i = 1; i < w.dirs.size(); ++i) names.push_back(w.dirs[i].name);
  // From a missing component on, the rest as matched, for the caller to
  // find missing.
  if (w.missing_from < w.matched.size())
    names.insert(names.end(), w.matched.begin() + static_cast<std::ptrdiff_t>(w.missing_from),
                 w.matched.end());
  else if (!w.entry.empty()) names.push_back(w.entry);
  host = root_;
  for (const auto& name : names) host += (host == "/" ? "" : "/") + name;
  return true;
}

int LocalDrive::open_dir(const DriveParts& parts) {
  Walk w;
  if (!walk(parts, w) || !w.parent_there) return -1;
  if (w.entry.empty()) return ::fcntl(w.top(), F_DUPFD_CLOEXEC, 0);
  if (!w.exists) return -1;
  return ::openat(w.top(), w.entry.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool LocalDrive::is_dir(const DriveParts& parts) {
  Walk w;
  if (!walk(parts, w) || !w.parent_there) return false;
  if (w.entry.empty()) return true;
  struct stat st;
  return w.exists && entry_there(w.top(), w.entry, st) && S_ISDIR(st.st_mode);
}

bool LocalDrive::make_dir(const DriveParts& parts) {
  Walk w;
  if (!walk(parts, w) || !w.parent_there || w.entry.empty()) return false;
  if (!w.exists && !dos_name_creatable(parts.back())) return false;
  const bool current = index_current(w.top());
  if (::mkdirat(w.top(), w.entry.c_str(), 0777) != 0) return false;
  note_change(w.top(), current, w.entry, true);
  return true;
}

bool LocalDrive::free_space(std::uint64_t& bytes) {
  struct statvfs vfs;
  if (::statvfs(root_.c_str(), &vfs) != 0) return false;
  bytes = static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  return true;
}

int LocalDrive::open(const DriveParts& parts, OpenMode mode) {
  Walk w;
  if (parts.empty() || !walk(parts, w, false) || !w.parent_there) return -1;
  int fd = open_at_once(w, parts.back(), mode);
  if (fd == LOOK_FIRST) fd = open_looked(w, parts, mode);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  remember(fd, key_of(st), static_cast<std::uint64_t>(st.st_size));
  return fd;
}

// The written name is the first the look tries: where the open finds it,
// the open's answer is the look's; where it finds nothing there, or a link,
// the look decides. A name index that is current holds every entry of the
// directory, so it gives the entry to create in or the name of a new one as
// the look would; a new file is made only where no entry is (an exclusive
// create), and an entry made since is looked at.
int LocalDrive::open_at_once(Walk& w, const std::string& component, OpenMode mode) {
  if (mode != OpenMode::write_create) {
    const int fd = open_entry(w.top(), component, open_flags(mode, true));
    return fd < 0 && (errno == ENOENT || errno == ELOOP) ? LOOK_FIRST : fd;
  }
  const NameIndex* index = current_index(w.top());
  if (index == nullptr) return LOOK_FIRST;
  // The written spelling where it is there, else the first in byte order.
  const auto entry_of = [&](const std::string& name) -> const std::string* {
    const auto found = index->names.find(folded(name));
    if (found == index->names.end() || found->second.empty()) return nullptr;
    const auto& entries = found->second;
    return std::binary_search(entries.begin(), entries.end(), name) ? &name : &entries.front();
  };
  const std::string cut = dos_cut_name(component);
  const std::string* there = entry_of(component);
  if (there == nullptr && cut != component) there = entry_of(cut);
  if (there != nullptr) {
    const int fd = open_entry(w.top(), *there, open_flags(mode, true));
    return fd < 0 && errno == ELOOP ? LOOK_FIRST : fd;
  }
  if (!dos_name_creatable(component)) return -1;
  const int fd = open_entry(w.top(), cut, open_flags(mode, false) | O_EXCL);
  if (fd < 0) return errno == EEXIST ? LOOK_FIRST : -1;
  note_change(w.top(), true, cut, true);
  return fd;
}

int LocalDrive::open_looked(Walk& w, const DriveParts& parts, OpenMode mode) {
  if (!step(parts, parts.size() - 1, w) || !w.parent_there || w.entry.empty()) return -1;
  if (mode == OpenMode::write_create && !w.exists && !dos_name_creatable(parts.back())) return -1;
  const bool current = !w.exists && mode == OpenMode::write_create && index_current(w.top());
  const int fd = open_entry(w.top(), w.entry, open_flags(mode, w.exists));
  if (fd >= 0 && !w.exists && mode == OpenMode::write_create) note_change(w.top(), current, w.entry, true);
  return fd;
}

LocalDrive::OpenedFile* LocalDrive::opened_of(int file) {
  if (file < 0 || static_cast<std::size_t>(file) >= opened_.size()) return nullptr;
  OpenedFile& opened = opened_[static_cast<std::size_t>(file)];
  return opened.known ? &opened : nullptr;
}

void LocalDrive::remember(int file, DirKey key, std::uint64_t size) {
  if (static_cast<std::size_t>(file) >= opened_.size()) opened_.resize(static_cast<std::size_t>(file) + 1);
  opened_[static_cast<std::size_t>(file)] = OpenedFile{true, key, true, size};
}

void LocalDrive::used(int file) {
  if (OpenedFile* opened = opened_of(file)) opened->size_current = false;
}

long LocalDrive::read(int file, void* buffer, std::size_t count) {
  used(file);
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

long LocalDrive::write(int file, const void* buffer, std::size_t count) {
  used(file);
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

long LocalDrive::transfer(int file, Drive& to, int to_file, std::size_t count) {
  const int out = to.host_descriptor(to_file);
  if (out < 0) return TRANSFER_NONE;
  used(file);
  // What the destination's open saw of its size no longer holds.
  if (auto* local = dynamic_cast<LocalDrive*>(&to)) local->used(to_file);
  // The kernel copies between the two files (on file systems that share
  // extents, without copying at all); where it cannot between these two,
  // it sends the pages across; where neither works, the caller reads and
  // writes, and meets any failure of the files itself.
  ssize_t n;
  do n = ::copy_file_range(file, nullptr, out, nullptr, count, 0);
  while (n < 0 && errno == EINTR);
  if (n < 0) {
    do n = ::sendfile(out, file, nullptr, count);
    while (n < 0 && errno == EINTR);
  }
  return n < 0 ? TRANSFER_NONE : static_cast<long>(n);
}

bool LocalDrive::truncate(int file) {
  // An empty file is left alone: on ext4 a truncation marks the file for
  // writing out at its close, which would make every new copy wait there.
  OpenedFile* opened = opened_of(file);
  if (opened != nullptr && opened->size_current) {
    if (opened->size == 0) return true;
  } else {
    struct stat st;
    if (::fstat(file, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) return true;
  }
  if (::ftruncate(file, 0) != 0) return false;
  if (opened != nullptr) *opened = OpenedFile{true, opened->key, true, 0};
  return true;
}

bool LocalDrive::close(int file) {
  if (OpenedFile* opened = opened_of(file)) *opened = OpenedFile{};
  return ::close(file) == 0;
}

bool LocalDrive::identity(int file, FileIdentity& out) {
  if (const OpenedFile* opened = opened_of(file)) {
    out = FileIdentity{0, opened->key.first, opened->key.second, 0};
    return true;
  }
  struct stat st;
  if (::fstat(file, &st) != 0) return false;
  out = FileIdentity{0, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), 0};
  return true;
}

bool LocalDrive::file_size(int file, std::uint64_t& bytes) {
  if (const OpenedFile* opened = opened_of(file); opened != nullptr && opened->size_current) {
    bytes = opened->size;
    return true;
  }
  struct stat st;
  if (::fstat(file, &st) != 0) return false;
  bytes = static_cast<std::uint64_t>(st.st_size);
  return true;
}

bool LocalDrive::attributes(int file, std::uint32_t& bits) {
  struct stat st;
  if (::fstat(file, &st) != 0) return false;
  bits = static_cast<std::uint32_t>(st.st_mode & 07777);
  return true;
}

bool LocalDrive::set_attributes(int file, std::uint32_t bits) {
  return ::fchmod(file, static_cast<mode_t>(bits & 07777)) == 0;
}

bool LocalDrive::stamp(int file, FileStamp& out) {
  struct stat st;
  if (::fstat(file, &st) != 0) return false;
  out.uid = st.st_uid;
  out.gid = st.st_gid;
  out.written_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

bool LocalDrive::set_stamp(int file, const FileStamp& stamp) {
  struct stat st;
  if (::fstat(file, &st) != 0) return false;
  // Only root gives a file away; for anyone else the file stays theirs.
  if ((st.st_uid != stamp.uid || st.st_gid != stamp.gid) &&
      ::fchown(file, static_cast<uid_t>(stamp.uid), static_cast<gid_t>(stamp.gid)) != 0 && ::geteuid() == 0)
    return false;
  std::int64_t seconds = stamp.written_ns / 1000000000, nanos = stamp.written_ns % 1000000000;
  if (nanos < 0) {
    nanos += 1000000000;
    --seconds;
  }
  const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), static_cast<long>(nanos)}};
  return ::futimens(file, times) == 0;
}

// The copy is written beside the file under a name no DOS program can give
// an entry (it begins with a dot), then renamed over it: a file is always
// either as it was before undo or as it was kept. A copy left by an undo
// that was stopped is written anew.
bool LocalDrive::put_back(const DriveParts& parts, Drive& store, const std::string& name,
                          const KeptAttributes& attributes) {
  Walk w;
  if (!plain_component(name) || !walk(parts, w) || !w.parent_there || w.entry.empty()) return false;
  struct stat st;
  if (w.exists && entry_there(w.top(), w.entry, st) && S_ISDIR(st.st_mode)) return false;
  const int in = store.open({name}, OpenMode::read);
  if (in < 0) return false;
  const std::string temp = ".dosinst-undo-" + name;
  ::unlinkat(w.top(), temp.c_str(), 0);
  const int out = ::openat(w.top(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) {
    store.close(in);
    return false;
  }
  std::vector<char> buffer(1 << 16);
  bool copied = true;
  for (;;) {
    const long n = store.read(in, buffer.data(), buffer.size());
    if (n <= 0) {
      copied = n == 0;
      break;
    }
    if (write(out, buffer.data(), static_cast<std::size_t>(n)) != n) {
      copied = false;
      break;
    }
  }
  KeptAttributes set = attributes;
  std::uint32_t bits = 0;
  if (!set.mode && store.attributes(in, bits)) set.mode = bits;
  store.close(in);
  // The owner before the mode: giving a file away clears its set-user bits.
  copied =
      copied && (!set.stamp || set_stamp(out, *set.stamp)) && (!set.mode || set_attributes(out, *set.mode));
  // Neither the close nor the rename changes the time just set.
  copied = ::close(out) == 0 && copied;
  if (!copied || ::renameat(w.top(), temp.c_str(), w.top(), w.entry.c_str()) != 0) {
    ::unlinkat(w.top(), temp.c_str(), 0);
    note_change(w.top(), false, temp, false);
    return false;
  }
  note_change(w.top(), false, w.entry, true);
  return true;
}

bool LocalDrive::remove_dir(const DriveParts& parts, std::string& why) {
  Walk w;
  if (!walk(parts, w) || !w.parent_there || w.entry.empty() || !w.exists) {
    why = std::strerror(ENOENT);
    return false;
  }
  const bool current = index_current(w.top());
  if (::unlinkat(w.top(), w.entry.c_str(), AT_REMOVEDIR) != 0) {
    why = errno == ENOTEMPTY || errno == EEXIST ? "not empty" : std::strerror(errno);
    return false;
  }
  note_change(w.top(), current, w.entry, false);
  return true;
}

bool LocalDrive::remove(const DriveParts& parts) {
  Walk w;
  if (!walk(parts, w) || !w.parent_there || w.entry.empty() || !w.exists) return false;
  struct stat st;
  if (!entry_there(w.top(), w.entry, st) || S_ISDIR(st.st_mode)) return false;
  const bool current = index_current(w.top());
  // unlinkat without AT_REMOVEDIR never removes a directory, even one
  // swapped in since the check.
  if (::unlinkat(w.top(), w.entry.c_str(), 0) != 0) return false;
  note_change(w.top(), current, w.entry, false);
  return true;
}

}  // namespace dosinst
