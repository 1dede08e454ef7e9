/*
 * Replays a list of view changes onto a DOS drive in two passes. The first pass only looks: it
 * tests names, opens each content to be written and weighs the growth against the free space, so a
 * refusal leaves the drive untouched. The second pass carries the changes out in list order
 * through `Dos` and stops at the first that fails. Contents come from the `upper` drive under the
 * same components that form the DOS path on the target.
 */
#include "platform/view/view_apply.h"

#include <cstdio>
#include <vector>

#include "platform/dos_names.h"

namespace dosinst {

namespace {

// Contents are copied in pieces of 65536 bytes, so memory use does not grow with the file.
constexpr std::size_t CHUNK = 1 << 16;

// A component the drive can be asked for: a name, not a step out of the
// directory or a path of several.
bool plain_component(const std::string& part) {
  if (part.empty() || part == "." || part == "..") return false;
  for (const char c : part)
    if (c == '\\' || c == '/' || c == ':' || c == '\0') return false;
  return true;
}

// A new name DOS can hold as it is: creatable, and within 8.3, so that the
// drive does not cut it into another.
bool holdable_name(const std::string& part) { return dos_name_creatable(part) && dos_cut_name(part) == part; }

// Returns false so that a check can record its reason and leave in one statement.
bool refuse(ViewRefusal& refusal, const std::vector<std::string>& parts, const char* reason) {
  refusal.parts = parts;
  refusal.reason = reason;
  return false;
}

// The size of the file `path` now, 0 when it has none.
std::uint64_t present_size(Dos& dos, const std::string& path) {
  const int handle = dos.open_file(path.c_str(), OpenMode::read);
  if (handle < 0) return 0;
  std::uint64_t bytes = 0;
  if (!dos.file_size(handle, bytes)) bytes = 0;
  dos.close_file(handle);
  return bytes;
}

// Every check made before anything is applied; false with `refusal` set.
bool check_changes(Dos& dos, char letter, Drive& upper, const ViewChanges& changes, ViewRefusal& refusal) {
  // Only growth is summed, and removals earn no credit: a file going from 1000 to 1500 bytes adds
  // 500, one that shrinks adds nothing.
  std::uint64_t added = 0;
  for (const ViewChange& change : changes.changes) {
    if (change.parts.empty()) return refuse(refusal, change.parts, "the drive's root");
    for (const std::string& part : change.parts)
      if (!plain_component(part)) return refuse(refusal, change.parts, "a path out of the drive");
    const bool creates = change.kind == ViewChangeKind::make_dir ||
                         (change.kind == ViewChangeKind::write_file && !change.existed);
    // Only the last component is tested, because the ones above it are existing directories or
    // have a make_dir of their own in the list.
    if (creates && !holdable_name(change.parts.back()))
      return refuse(refusal, change.parts, "a name DOS cannot hold");
    if (change.kind != ViewChangeKind::write_file) continue;
    // Opened and closed again just to learn that the content can be read before anything on the
    // drive is touched.
    const int file = upper.open(change.parts, OpenMode::read);
    if (file < 0) return refuse(refusal, change.parts, "a content that cannot be read");
    upper.close(file);
    const std::uint64_t before = change.existed ? present_size(dos, view_dos_path(letter, change.parts)) : 0;
    if (change.size > before) added += change.size - before;
  }
  std::uint64_t free = 0;
  // Drives are numbered from 1, so 'C' gives 3; `letter` must be upper case.
  const int drive = letter - 'A' + 1;
  if (!dos.free_space(drive, free)) return refuse(refusal, {}, "a drive that is not there");
  if (added > free) return refuse(refusal, {}, "more than the free space of the drive");
  return true;
}

// Writes the content of `parts` in `upper` to `path`; false when it did not
// all arrive.
bool write_from(Dos& dos, const std::string& path, Drive& upper, const std::vector<std::string>& parts) {
  const int in = upper.open(parts, OpenMode::read);
  if (in < 0) return false;
  const int out = dos.open_file(path.c_str(), OpenMode::write_create);
  if (out < 0) {
    upper.close(in);
    return false;
  }
  // Cut before the first write, so that a new content shorter than the old one leaves no old tail.
  bool ok = dos.truncate_file(out);
  std::vector<char> buffer(CHUNK);
  while (ok) {
    const long n = upper.read(in, buffer.data(), buffer.size());
    if (n <= 0) {
      // Zero is the end of the content and a normal finish; a negative count is a read error.
      ok = n == 0;
      break;
    }
    // A short count, as on a full disk, is a failure too.
    ok = dos.write_file(out, buffer.data(), static_cast<std::size_t>(n)) == n;
  }
  // The close stands first in the expression so that it runs even after a failed copy, and its own
  // failure counts.
  ok = dos.close_file(out) && ok;
  upper.close(in);
  return ok;
}

bool apply_one(Dos& dos, const std::string& path, Drive& upper, const ViewChange& change) {
  switch (change.kind) {
    case ViewChangeKind::make_dir: return dos.make_dir(path.c_str());
    case ViewChangeKind::write_file: return write_from(dos, path, upper, change.parts);
    case ViewChangeKind::remove_file: return dos.delete_file(path.c_str());
    case ViewChangeKind::remove_dir: return dos.remove_dir(path.c_str());
  }
  return false;
}

}  // namespace

std::string view_dos_path(char letter, const std::vector<std::string>& parts) {
  std::string path(1, letter);
  path += ":";
  for (const std::string& part : parts) path += "\\" + part;
  // Without the backslash the root would read "C:", which to DOS is the current directory of the
  // drive.
  if (parts.empty()) path += "\\";
  return path;
}

void say_view_refusal(char letter, const ViewRefusal& refusal, const char* program) {
  std::fprintf(stderr, "dosinst: %s: %s; nothing %s changed on %c: is applied\n",
               view_dos_path(letter, refusal.parts).c_str(), refusal.reason.c_str(), program, letter);
  std::fflush(stderr);
}

bool apply_view_changes(Dos& dos, char letter, Drive& upper, const ViewChanges& changes,
                        const char* program) {
  ViewRefusal refusal;
  if (!check_changes(dos, letter, upper, changes, refusal)) {
    say_view_refusal(letter, refusal, program);
    return false;
  }
  // From here to the end every change carries the program's name, so the loop leaves by `break`,
  // not by `return`, to reach the call that clears it.
  dos.changes_by(program);
  bool ok = true;
  for (const ViewChange& change : changes.changes) {
    const std::string path = view_dos_path(letter, change.parts);
    if (!apply_one(dos, path, upper, change)) {
      std::fprintf(stderr,
                   "dosinst: %s: cannot be changed as %s changed it; the changes before it stay applied\n",
                   path.c_str(), program);
      std::fflush(stderr);
      ok = false;
      // Later changes may rest on this one, as a file does on its new directory, so none of them
      // is tried.
      break;
    }
  }
  dos.changes_by(nullptr);
  return ok;
}

}  // namespace dosinst
