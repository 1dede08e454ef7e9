// What a started program changed on a folder drive that it saw through a
// copy-on-write view: the view's upper layer (new and changed files, a
// whiteout for each deletion, new directories, opaque directories that
// replace a removed one) read as a list of changes to apply to the drive.
//
// The list is in a stable order that can be applied one change at a time:
// within a directory, what goes first (the removals), then the new and
// changed entries in byte order of their names, each new directory before
// what it holds. A removed directory's tree is listed entry by entry, its
// contents before itself, so that applying needs only the removal of a file
// and of an empty directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dosinst {

enum class ViewChangeKind {
  make_dir,     // a directory that the drive does not have
  write_file,   // a new file, or the new content of a file the drive has
  remove_file,  // a file the program deleted
  remove_dir,   // a directory the program removed, empty by now
};

struct ViewChange {
  ViewChangeKind kind = ViewChangeKind::write_file;
  std::vector<std::string> parts;  // components from the drive's root, as the host names them
  std::uint64_t size = 0;          // write_file: the bytes of the new content
  bool existed = false;            // write_file: the drive has the file already
};

struct ViewChanges {
  std::vector<ViewChange> changes;
  std::uint64_t bytes_written = 0;  // the sum of the sizes of the files to write
};

// Why the changes cannot be applied: the entry at fault and the reason
// ("a link", "a special file", "a name DOS cannot hold", ...).
struct ViewRefusal {
  std::vector<std::string> parts;
  std::string reason;
};

// Limits on what one program's view may hold, so that a hostile or broken
// program cannot make the reading itself unbounded.
constexpr std::size_t VIEW_MAX_DEPTH = 64;
constexpr std::size_t VIEW_MAX_ENTRIES = 200000;

}  // namespace dosinst
