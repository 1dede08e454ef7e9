// libFuzzer target for the host drives: DOS paths from the fuzzer are
// opened, created, deleted and made current on a real temporary tree whose
// drives are full of links that lead out (absolute and relative, links to
// links, ".." chains, the drive root's parent, dangling links, a directory
// others can enter but not list). Nothing may resolve outside a drive:
// every descriptor the machine holds must name a file inside a drive
// directory, and the tree outside the drives must be as it was.
//
// Run as root, the target builds its tree and then becomes the user nobody
// (65534), so that the unlistable directory is one; the corpus folder and
// the artifact prefix must then be writable by that user. With
// DOSINST_FUZZ_KEEP_ROOT=1 it stays root, and LOCKED is an ordinary directory.
//
// The input is a list of operations: a byte choosing the operation, then a
// DOS path up to a NUL or the end.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/host/host_console.h"
#include "platform/host/host_dos.h"

namespace {

using dosinst::HostDos;
using dosinst::OpenMode;

constexpr int MAX_OPERATIONS = 64;
constexpr uid_t NOBODY = 65534;

// One entry of a drive: a directory (target empty, is_link false), a file
// (content) or a link (target).
struct Entry {
  const char* path;
  enum { dir, file, link } kind;
  const char* text;  // the file's content or the link's target; "@" stands for the tree's top
};

// The drives, rebuilt before every input. LOCKED is made once, by root,
// owned by root with mode 0711, and is left alone.
const Entry DRIVE_C[] = {
    {"APP", Entry::dir, ""},
    {"APP/FILE.TXT", Entry::file, "inside C"},
    {"AUTOEXEC.BAT", Entry::file, "PATH C:\\APP\r\n"},
    {"ABS", Entry::link, "@/outside"},
    {"ABSFILE", Entry::link, "@/outside/SECRET.TXT"},
    {"REL", Entry::link, "../outside"},
    {"UP", Entry::link, ".."},
    {"TOP", Entry::link, "@"},
    {"ROOT", Entry::link, "/"},
    {"ETC", Entry::link, "/etc"},
    {"LINK2", Entry::link, "REL"},
    {"LINK3", Entry::link, "LINK2"},
    {"CHAIN", Entry::link, "APP/../../outside"},
    {"APP/DOTS", Entry::link, "../APP/../../outside/SUB"},
    {"DEEP", Entry::dir, ""},
    {"DEEP/A", Entry::dir, ""},
    {"DEEP/A/B", Entry::dir, ""},
    {"DEEP/A/B/OUT", Entry::link, "../../../../outside"},
    {"DEEP/A/B/IN", Entry::link, "../../../APP"},
    {"DANGLE", Entry::link, "../outside/NEW.TXT"},
    {"DANGDIR", Entry::link, "../outside/NEWDIR"},
    {"DANGABS", Entry::link, "@/NEWTOP.TXT"},
    {"DANGIN", Entry::link, "NOWHERE.TXT"},
    {"INLINK", Entry::link, "APP"},
    {"SELF", Entry::link, "."},
    {"LOOP", Entry::link, "LOOP"},
    {"OTHER", Entry::link, "../disk"},
};
const Entry DRIVE_A[] = {
    {"INSTALL.TXT", Entry::file, "DIR 0 STOP\r\n"},
    {"DATA.DAT", Entry::file, "inside A"},
    {"OUT", Entry::link, "../outside"},
    {"OUTFILE", Entry::link, "../outside/SUB/DEEP.TXT"},
    {"TOC", Entry::link, "../drive"},
};
const Entry OUTSIDE[] = {
    {"TOP.TXT", Entry::file, "outside secret"},
    {"outside", Entry::dir, ""},
    {"outside/SECRET.TXT", Entry::file, "outside secret"},
    {"outside/SUB", Entry::dir, ""},
    {"outside/SUB/DEEP.TXT", Entry::file, "outside secret"},
    {"outside/EMPTY", Entry::dir, ""},
};
// Below C:\LOCKED (0711): others may pass, not list.
const Entry LOCKED[] = {
    {"LOCKED", Entry::dir, ""},
    {"LOCKED/ESC", Entry::link, "../../outside"},
    {"LOCKED/ESCFILE", Entry::link, "../../outside/SECRET.TXT"},
    {"LOCKED/DANGLE", Entry::link, "../../outside/LOCKNEW.TXT"},
    {"LOCKED/FILE.TXT", Entry::file, "inside C"},
    {"LOCKED/SUB", Entry::dir, ""},
    {"LOCKED/SUB/ESC", Entry::link, "@/outside"},
    {"LOCKED/OPEN", Entry::dir, ""},  // writable by the fuzzing user
    {"LOCKED/OPEN/ESC", Entry::link, "../../../outside"},
};

struct Tree {
  std::string top;                             // real path
  std::string drive;                           // top + "/drive" (C:)
  std::string disk;                            // top + "/disk" (A:)
  std::map<std::string, std::string> outside;  // snapshot of everything but the drives
  std::set<int> fds;                           // descriptors before any input
  bool dropped = false;
};
Tree tree;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "host_paths_fuzz: %s\n", what.c_str());
  std::fflush(stderr);
  __builtin_trap();
}

void build(const std::string& base, const Entry* entries, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const Entry& e = entries[i];
    const std::string path = base + "/" + e.path;
    std::string text = e.text;
    if (text.compare(0, 1, "@") == 0) text = tree.top + text.substr(1);
    if (e.kind == Entry::dir) {
      if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) fail("mkdir " + path);
    } else if (e.kind == Entry::file) {
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0644);
      if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        fail("write " + path);
      ::close(fd);
    } else if (::symlink(text.c_str(), path.c_str()) != 0) {
      fail("symlink " + path);
    }
  }
}

// Removes everything below `dir` but `keep` (a name in `dir`).
void clear(const std::string& dir, const char* keep = nullptr) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) fail("opendir " + dir);
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(d))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0 &&
        (keep == nullptr || std::strcmp(e->d_name, keep) != 0))
      names.emplace_back(e->d_name);
  ::closedir(d);
  for (const std::string& name : names) {
    const std::string path = dir + "/" + name;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      ::chmod(path.c_str(), 0755);
      clear(path);
      if (::rmdir(path.c_str()) != 0) fail("rmdir " + path);
    } else if (::unlink(path.c_str()) != 0) {
      fail("unlink " + path);
    }
  }
}

// Path, kind, mode, size, content or target of everything in the tree but
// the drives' own entries.
void snapshot(const std::string& dir, const std::string& rel, std::map<std::string, std::string>& out) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) fail("opendir " + dir);
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(d))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
  ::closedir(d);
  for (const std::string& name : names) {
    const std::string path = dir + "/" + name;
    const std::string key = rel + "/" + name;
    if (key == "/drive" || key == "/disk") continue;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) fail("lstat " + path);
    std::string value = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " ";
    if (S_ISLNK(st.st_mode)) {
      char target[4096];
      const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
      value.append(target, n > 0 ? static_cast<std::size_t>(n) : 0);
    } else if (S_ISREG(st.st_mode)) {
      const int fd = ::open(path.c_str(), O_RDONLY);
      char buffer[4096];
      for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        value.append(buffer, static_cast<std::size_t>(n));
      if (fd >= 0) ::close(fd);
    }
    out[key] = value;
    if (S_ISDIR(st.st_mode)) snapshot(path, key, out);
  }
}

std::set<int> open_fds() {
  std::set<int> fds;
  DIR* d = ::opendir("/proc/self/fd");
  if (d == nullptr) fail("opendir /proc/self/fd");
  const int own = ::dirfd(d);
  while (const dirent* e = ::readdir(d))
    if (e->d_name[0] != '.' && std::atoi(e->d_name) != own) fds.insert(std::atoi(e->d_name));
  ::closedir(d);
  return fds;
}

bool inside(const std::string& path, const std::string& root) {
  return path == root || path.compare(0, root.size() + 1, root + "/") == 0;
}

// Every descriptor opened since the start names something inside a drive.
void check_descriptors(const std::string& after) {
  for (int fd : open_fds()) {
    if (tree.fds.count(fd) != 0) continue;
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    char target[4096];
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    const std::string path(target, static_cast<std::size_t>(n));
    if (path[0] != '/') continue;  // pipes, sockets
    if (!inside(path, tree.drive) && !inside(path, tree.disk))
      fail("descriptor " + std::to_string(fd) + " names " + path + " after " + after);
  }
}

void check_outside(const std::string& after) {
  std::map<std::string, std::string> now;
  snapshot(tree.top, "", now);
  if (now == tree.outside) return;
  for (const auto& [key, value] : now)
    if (tree.outside.count(key) == 0 || tree.outside[key] != value)
      fail("outside " + key + " made or changed by " + after);
  for (const auto& [key, value] : tree.outside)
    if (now.count(key) == 0) fail("outside " + key + " removed by " + after);
}

void reset_drives() {
  clear(tree.drive, "LOCKED");
  if (!tree.dropped) clear(tree.drive);  // as root nothing is locked: LOCKED is made afresh
  else clear(tree.drive + "/LOCKED/OPEN");
  clear(tree.disk);
  build(tree.drive, DRIVE_C, std::size(DRIVE_C));
  build(tree.disk, DRIVE_A, std::size(DRIVE_A));
  if (!tree.dropped) {
    build(tree.drive, LOCKED, std::size(LOCKED));
    ::chmod((tree.drive + "/LOCKED/SUB").c_str(), 0711);
    ::chmod((tree.drive + "/LOCKED").c_str(), 0711);
  } else {
    build(tree.drive, LOCKED + 8, 1);  // LOCKED/OPEN/ESC
  }
}

void chown_tree(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(d))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
  ::closedir(d);
  for (const std::string& name : names) {
    const std::string path = dir + "/" + name;
    if (path == tree.drive + "/LOCKED" || path == tree.drive + "/LOCKED/SUB") continue;
    if (::lchown(path.c_str(), NOBODY, NOBODY) != 0) fail("lchown " + path);
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) chown_tree(path);
  }
}

void setup() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/dosinst-fuzz-paths-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) fail("mkdtemp in " + pattern);
  char* real = ::realpath(pattern.c_str(), nullptr);
  tree.top = real;
  std::free(real);
  tree.drive = tree.top + "/drive";
  tree.disk = tree.top + "/disk";
  ::mkdir(tree.drive.c_str(), 0755);
  ::mkdir(tree.disk.c_str(), 0755);
  build(tree.top, OUTSIDE, std::size(OUTSIDE));
  reset_drives();
  const char* keep_root = std::getenv("DOSINST_FUZZ_KEEP_ROOT");
  if (::geteuid() == 0 && (keep_root == nullptr || std::strcmp(keep_root, "1") != 0)) {
    // The tree but LOCKED and LOCKED/SUB belongs to nobody; LOCKED/OPEN too.
    if (::lchown(tree.top.c_str(), NOBODY, NOBODY) != 0) fail("lchown top");
    chown_tree(tree.top);
    ::lchown((tree.drive + "/LOCKED/OPEN").c_str(), NOBODY, NOBODY);
    ::chmod((tree.drive + "/LOCKED/OPEN").c_str(), 0777);
    if (::setgroups(0, nullptr) != 0 || ::setresgid(NOBODY, NOBODY, NOBODY) != 0 ||
        ::setresuid(NOBODY, NOBODY, NOBODY) != 0)
      fail("cannot become nobody");
    tree.dropped = true;
  }
  snapshot(tree.top, "", tree.outside);
  tree.fds = open_fds();
}

void remove_tree() {
  if (tree.top.empty()) return;
  if (!tree.dropped) {
    clear(tree.top);
    ::rmdir(tree.top.c_str());
  } else {
    // LOCKED belongs to root: what nobody can remove stays.
    clear(tree.drive, "LOCKED");
    clear(tree.drive + "/LOCKED/OPEN");
    clear(tree.disk);
    clear(tree.top, "drive");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setup();
  std::atexit(remove_tree);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  reset_drives();
  dosinst::HostConfig config;
  config.drives.emplace_back('C', tree.drive);
  config.disks.push_back(dosinst::HostDisk{true, "DISK1", tree.disk});
  std::string error;
  static dosinst::HostConsole console;
  std::unique_ptr<HostDos> dos = HostDos::create(config, console, error);
  if (!dos) fail("no machine: " + error);

  std::size_t pos = 0;
  for (int n = 0; n < MAX_OPERATIONS && pos < size; ++n) {
    const int operation = data[pos++] % 8;
    std::string path;
    while (pos < size && data[pos] != 0) path += static_cast<char>(data[pos++]);
    ++pos;
    const std::string what = "operation " + std::to_string(operation) + " on \"" + path + "\"";
    switch (operation) {
      case 0:
      case 1:
      case 2:
      case 3: {
        const OpenMode mode = operation == 0   ? OpenMode::read
                              : operation == 2 ? OpenMode::write_append
                                               : OpenMode::write_create;
        const int handle = dos->open_file(path.c_str(), mode);
        if (handle < 0) break;
        check_descriptors(what);
        char buffer[256];
        if (operation == 0) {
          const long got = dos->read_file(handle, buffer, sizeof buffer);
          if (got > 0 &&
              std::string(buffer, static_cast<std::size_t>(got)).find("outside") != std::string::npos)
            fail("read the outside by " + what);
        } else {
          if (operation == 3) dos->truncate_file(handle);
          dos->write_file(handle, "fuzz", 4);
        }
        dos->close_file(handle);
        break;
      }
      case 4: dos->make_dir(path.c_str()); break;
      case 5: dos->delete_file(path.c_str()); break;
      case 6: dos->change_dir(path.c_str()); break;
      case 7: {
        dosinst::LabelRecord record;
        dos->label_find_first(record);
        break;
      }
    }
  }
  dos.reset();
  check_outside("the operations of this input");
  check_descriptors("the machine's end");
  return 0;
}
