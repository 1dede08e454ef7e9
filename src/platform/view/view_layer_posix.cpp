/*
 * Compares the upper directory of an overlay with the drive's folder and turns the differences
 * into an ordered list of changes. `Reader::walk` goes through each directory twice, first for
 * what must go and then for what is new or changed, and calls itself for subdirectories.
 * `entry_of` classifies both sides, with `overlay_mark` reading the overlay's attributes. One path
 * vector is pushed and popped along the recursion, and the first refusal ends the whole reading.
 * `open_view_file` later reaches a listed content by the same components.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "platform/dos_names.h"
#include "platform/view/view_layer.h"

namespace dosinst {

namespace {

// `none` means surely absent, `unreadable` that nothing is known; mixing them up would turn an
// error into a new or missing entry. `whiteout` is given only for the upper layer.
enum class Entry { none, file, dir, whiteout, link, special, unreadable };

enum class Mark { yes, no, unknown };

// The overlay marks whiteouts and opaque directories with attributes in
// the "trusted." namespace when mounted by the host's root, in "user." when
// mounted inside a user namespace.
// Unknown when the entry cannot be opened or an attribute cannot be read:
// a mark missed would apply what the program removed.
Mark overlay_mark(int dir, const std::string& name, const char* mark, const char* value) {
  // O_NONBLOCK keeps the open from waiting should the entry have become a FIFO since it was
  // examined.
  const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Mark::unknown;
  Mark found = Mark::no;
  for (const char* prefix : {"trusted.overlay.", "user.overlay."}) {
    const std::string key = std::string(prefix) + mark;
    char got[8] = {};
    const ssize_t n = ::fgetxattr(fd, key.c_str(), got, sizeof got);
    // ENODATA and ENOTSUP mean that the mark is absent, and ERANGE a value longer than the eight
    // bytes of `got`, which cannot equal "y". Any other error leaves the answer unknown unless the
    // other prefix gives a match.
    if (n < 0 && errno != ENODATA && errno != ENOTSUP && errno != ERANGE) found = Mark::unknown;
    if (n >= 0 && (value == nullptr || (static_cast<std::size_t>(n) == std::strlen(value) &&
                                        std::memcmp(got, value, static_cast<std::size_t>(n)) == 0))) {
      found = Mark::yes;
      break;
    }
  }
  ::close(fd);
  return found;
}

Entry entry_of(int dir, const std::string& name, bool upper, struct stat& st) {
  // A missing drive directory is passed as -1, which makes everything the upper layer holds below
  // it new.
  if (dir < 0) return Entry::none;
  if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? Entry::none : Entry::unreadable;
  if (S_ISDIR(st.st_mode)) return Entry::dir;
  if (S_ISLNK(st.st_mode)) return Entry::link;
  // A character device 0/0 is the overlay's classic whiteout; on the drive's side it is just a
  // device.
  if (S_ISCHR(st.st_mode) && st.st_rdev == makedev(0, 0)) return upper ? Entry::whiteout : Entry::special;
  if (S_ISREG(st.st_mode)) {
    // The attribute form of a whiteout is an empty regular file, so files with content need not be
    // opened here.
    if (upper && st.st_size == 0) {
      const Mark whiteout = overlay_mark(dir, name, "whiteout", nullptr);
      if (whiteout == Mark::unknown) return Entry::unreadable;
      if (whiteout == Mark::yes) return Entry::whiteout;
    }
    return Entry::file;
  }
  return Entry::special;
}

// The names in directory `dir`, in byte order, without "." and "..".
bool list_dir(int dir, std::vector<std::string>& names) {
  // A fresh descriptor is opened because closedir closes the one it was given, while `dir` stays
  // the caller's. A dup would share the read position, and a second listing would start at the
  // end.
  const int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* d = ::fdopendir(fd);
  if (d == nullptr) {
    ::close(fd);
    return false;
  }
  // A listing cut short by an error is no listing.
  errno = 0;
  while (const dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    // Cleared again because storing the name may set errno, which would then pass for a readdir
    // error.
    errno = 0;
  }
  const bool whole = errno == 0;
  ::closedir(d);
  if (!whole) return false;
  std::sort(names.begin(), names.end());
  return true;
}

int open_subdir(int dir, const std::string& name) {
  if (dir < 0) return -1;
  return ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

class Reader {
 public:
  Reader(ViewChanges& out, ViewRefusal& refusal) : out_(out), refusal_(refusal) {}

  // The changes of the upper directory `upper` over `lower` (-1: the drive
  // has no such directory). `wipe`: the program removed the directory the
  // drive has and made it anew, so nothing of the drive's stays in it but
  // what the upper layer holds.
  bool walk(int upper, int lower, bool wipe, std::vector<std::string>& parts) {
    // The root has no components, so a directory 64 deep is still read and one 65 deep is refused.
    if (parts.size() > VIEW_MAX_DEPTH) return refuse(parts, "directories nested too deep");
    std::vector<std::string> names;
    if (!list_dir(upper, names)) return refuse(parts, "a directory that cannot be read");
    const std::set<std::string> upper_names(names.begin(), names.end());

    // What goes first: the drive's entries that the program removed or
    // replaced by an entry of another kind.
    if (wipe && lower >= 0) {
      // With A and B on the drive and only B in the remade directory, A is removed here, and B is
      // compared like any other entry below.
      std::vector<std::string> lower_names;
      if (!list_dir(lower, lower_names)) return refuse(parts, "a directory that cannot be read");
      for (const std::string& name : lower_names)
        if (upper_names.count(name) == 0 && !remove_entry(lower, name, parts)) return false;
    }
    for (const std::string& name : names) {
      struct stat up, low;
      const Entry u = entry_of(upper, name, true, up);
      const Entry l = entry_of(lower, name, false, low);
      if (u == Entry::unreadable || l == Entry::unreadable) {
        parts.push_back(name);
        return refuse(parts, "an entry that cannot be examined");
      }
      // DOS cannot turn a file into a directory or back, so the old entry goes first. An upper
      // file X over the drive's directory X that holds Y gives remove_file X\Y, remove_dir X, and
      // in the second pass write_file X.
      const bool replaced = (u == Entry::file && l == Entry::dir) || (u == Entry::dir && l != Entry::dir);
      if ((u == Entry::whiteout || replaced) && l != Entry::none && !remove_entry(lower, name, parts))
        return false;
    }

    // Then the new and changed entries, in byte order.
    for (const std::string& name : names) {
      struct stat up, low;
      // The removals are only listed so far, so `l` still shows the drive's old entry; `existed`
      // therefore asks for the same kind, not for mere presence.
      const Entry u = entry_of(upper, name, true, up);
      const Entry l = entry_of(lower, name, false, low);
      parts.push_back(name);
      bool ok = true;
      switch (u) {
        case Entry::unreadable: ok = refuse(parts, "an entry that cannot be examined"); break;
        case Entry::none:
        // Nothing is left to do for a whiteout: the first pass has listed its removal.
        case Entry::whiteout: break;
        case Entry::link: ok = refuse(parts, "a link"); break;
        case Entry::special: ok = refuse(parts, "a special file"); break;
        case Entry::file: {
          const bool existed = l == Entry::file;
          // A name the drive already has is not tested, only one that would have to be created.
          if (!existed && !dos_name_creatable(name)) {
            ok = refuse(parts, "a name DOS cannot hold");
            break;
          }
          ok = add(ViewChangeKind::write_file, parts, static_cast<std::uint64_t>(up.st_size), existed);
          out_.bytes_written += static_cast<std::uint64_t>(up.st_size);
          break;
        }
        case Entry::dir: {
          const bool existed = l == Entry::dir;
          if (!existed && !dos_name_creatable(name)) {
            ok = refuse(parts, "a name DOS cannot hold");
            break;
          }
          // Listed before the descent, so that the directory exists when its contents are applied.
          if (!existed && !add(ViewChangeKind::make_dir, parts, 0, false)) {
            ok = false;
            break;
          }
          const int sub_upper = open_subdir(upper, name);
          if (sub_upper < 0) {
            ok = refuse(parts, "a directory that cannot be read");
            break;
          }
          const int sub_lower = existed ? open_subdir(lower, name) : -1;
          const Mark opaque = overlay_mark(upper, name, "opaque", "y");
          if (opaque == Mark::unknown) {
            ::close(sub_upper);
            ok = refuse(parts, "an entry that cannot be examined");
            break;
          }
          // `wipe` is inherited, since a remade directory hides the drive's whole old tree. If D
          // is opaque and D\E is in both layers without a mark, the drive's D\E\OLD must still go.
          // It is dropped for a directory the drive lacks, which has nothing to remove.
          ok = walk(sub_upper, sub_lower, existed && (wipe || opaque == Mark::yes), parts);
          ::close(sub_upper);
          if (sub_lower >= 0) ::close(sub_lower);
          break;
        }
      }
      // The path is restored on failure too; the refusal keeps its own copy.
      parts.pop_back();
      if (!ok) return false;
    }
    return true;
  }

 private:
  bool refuse(const std::vector<std::string>& parts, const char* reason) {
    refusal_.parts = parts;
    refusal_.reason = reason;
    return false;
  }

  bool add(ViewChangeKind kind, const std::vector<std::string>& parts, std::uint64_t size, bool existed) {
    // Removals count as well, so deleting one large tree can reach the limit; the 200000th change
    // still fits.
    if (out_.changes.size() >= VIEW_MAX_ENTRIES) return refuse(parts, "more entries than a view may change");
    out_.changes.push_back(ViewChange{kind, parts, size, existed});
    return true;
  }

  // The drive's entry `name` of `dir` goes: a file, or a directory with its
  // whole tree, its contents first.
  bool remove_entry(int dir, const std::string& name, std::vector<std::string>& parts) {
    struct stat st;
    const Entry e = entry_of(dir, name, false, st);
    parts.push_back(name);
    bool ok = true;
    if (e == Entry::unreadable) {
      ok = refuse(parts, "an entry that cannot be examined");
    } else if (e == Entry::dir) {
      // `parts` already includes this entry, so the limit is the same as in `walk`.
      if (parts.size() > VIEW_MAX_DEPTH) {
        ok = refuse(parts, "directories nested too deep");
      } else {
        const int sub = open_subdir(dir, name);
        std::vector<std::string> names;
        if (sub < 0 || !list_dir(sub, names)) {
          ok = refuse(parts, "a directory that cannot be read");
        } else {
          for (const std::string& inner : names)
            if (!(ok = remove_entry(sub, inner, parts))) break;
        }
        if (sub >= 0) ::close(sub);
        // The directory follows its contents, and only when all of them were listed, because
        // remove_dir works on an empty one.
        if (ok) ok = add(ViewChangeKind::remove_dir, parts, 0, true);
      }
    } else if (e != Entry::none) {
      // Links and special files of the drive come here too: the entry itself goes, and a link is
      // not followed.
      ok = add(ViewChangeKind::remove_file, parts, 0, true);
    }
    parts.pop_back();
    return ok;
  }

  ViewChanges& out_;
  ViewRefusal& refusal_;
};

}  // namespace

bool read_view_changes(int upper_fd, int lower_fd, ViewChanges& out, ViewRefusal& refusal) {
  // Anything from an earlier reading is dropped. After a false return the list may be partial and
  // must not be applied.
  out = ViewChanges{};
  std::vector<std::string> parts;
  Reader reader(out, refusal);
  return reader.walk(upper_fd, lower_fd, false, parts);
}

int open_view_file(int upper_fd, const std::vector<std::string>& parts) {
  if (parts.empty()) return -1;
  int dir = upper_fd;
  // O_NOFOLLOW guards only the last component of a path, so each directory is opened by itself
  // from the one before.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const int next = ::openat(dir, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Closed before `next` is tested, so that a failure leaks nothing; the caller's `upper_fd` is
    // left open.
    if (dir != upper_fd) ::close(dir);
    if (next < 0) return -1;
    dir = next;
  }
  const int fd = ::openat(dir, parts.back().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (dir != upper_fd) ::close(dir);
  if (fd < 0) return -1;
  struct stat st;
  // The kind is asked of the open descriptor, not of the name, so the file tested is the file
  // returned.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace dosinst
