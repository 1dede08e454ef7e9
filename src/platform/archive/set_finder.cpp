/*
 * Picks a set's disks out of a flat list of entries. find_set gathers candidates, keeps those at
 * the shallowest depth, demands one parent folder, sorts them and then refuses neighbours that
 * clash. The first pass with any candidate decides: an error there is final and does not lead on
 * to the next pass. The helpers look only at the text of "/"-joined paths.
 */
#include "platform/archive/set_finder.h"

#include <algorithm>
#include <cstddef>

namespace dosinst {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view last_component(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view parent_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

std::size_t depth_of(std::string_view path) {
  return static_cast<std::size_t>(std::count(path.begin(), path.end(), '/'));
}

}  // namespace

// Walks both names together, a digit run against a digit run as one step and other characters one
// by one. Identical strings are the only ones that compare equal, so sorting by it gives one fixed
// order.
bool natural_less(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (is_digit(a[i]) && is_digit(b[j])) {
      std::size_t ei = i, ej = j;
      while (ei < a.size() && is_digit(a[ei])) ++ei;
      while (ej < b.size() && is_digit(b[ej])) ++ej;
      // The last digit stays, so "000" counts as "0" and not as an empty run.
      std::size_t si = i, sj = j;  // leading zeros do not count
      while (si + 1 < ei && a[si] == '0') ++si;
      while (sj + 1 < ej && b[sj] == '0') ++sj;
      // Without leading zeros the longer run is the larger number, so "9" comes before "10" and
      // runs of any length compare without being converted.
      if (ei - si != ej - sj) return ei - si < ej - sj;
      const int c = a.substr(si, ei - si).compare(b.substr(sj, ej - sj));
      if (c != 0) return c < 0;
      i = ei;
      j = ej;
      continue;
    }
    const char x = lower(a[i]), y = lower(b[j]);
    if (x != y) return x < y;
    ++i;
    ++j;
  }
  // A name that is the start of the other comes first. If both ended together they differ at most
  // in case or leading zeros, and the bytes settle it: "disk01" before "disk1".
  if (i < a.size() || j < b.size()) return j < b.size();
  return a < b;
}

long disk_number(std::string_view name) {
  // The extension goes: "disk_2.img" -> "disk_2"; a name that ends in
  // digits after a dot ("DISK.1") keeps them.
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot > 0 && dot + 1 < name.size() && !is_digit(name[dot + 1]))
    name = name.substr(0, dot);
  std::size_t end = name.size(), start = end;
  while (start > 0 && is_digit(name[start - 1])) --start;
  // At most four digits, leading zeros included, which also keeps stol below within its range.
  if (start == end || end - start > 4) return -1;
  std::size_t word = start;
  while (word > 0 &&
         (name[word - 1] == ' ' || name[word - 1] == '_' || name[word - 1] == '-' || name[word - 1] == '.'))
    --word;
  // Only the four letters before the separators are looked at, so any prefix may precede them:
  // "game-disk10" gives 10.
  if (word < 4) return -1;
  const std::string_view d = name.substr(word - 4, 4);
  if (lower(d[0]) != 'd' || lower(d[1]) != 'i' || lower(d[2]) != 's' || lower(d[3]) != 'k') return -1;
  return std::stol(std::string(name.substr(start, end - start)));
}

bool find_set(const std::vector<SetEntry>& entries, bool one_disk, SetLayout& out, std::string& error) {
  out = SetLayout();
  for (int pass = 0; pass < 2; ++pass) {
    // Pass 0: named folders and images; pass 1: images of any name.
    std::vector<const SetEntry*> found;
    for (const SetEntry& e : entries) {
      const bool named = disk_number(last_component(e.path)) >= 0;
      if (pass == 0 ? named && (e.directory || e.image) : e.image) found.push_back(&e);
    }
    if (found.empty()) continue;
    std::size_t shallowest = depth_of(found.front()->path);
    for (const SetEntry* e : found) shallowest = std::min(shallowest, depth_of(e->path));
    // Drops what lies inside a disk found higher up: with a folder DISK1 at depth 0,
    // DISK1/disk2.img at depth 1 is no disk of the set.
    std::erase_if(found, [&](const SetEntry* e) { return depth_of(e->path) != shallowest; });
    const std::string_view parent = parent_of(found.front()->path);
    for (const SetEntry* e : found)
      if (parent_of(e->path) != parent) {
        error = "disks in two folders: '" + std::string(parent.empty() ? "." : parent) + "' and '" +
                std::string(parent_of(e->path).empty() ? "." : parent_of(e->path)) + "'";
        return false;
      }
    // The number outranks the rest of the name in pass 0: "b-disk1" comes before "a-disk2".
    std::sort(found.begin(), found.end(), [&](const SetEntry* x, const SetEntry* y) {
      if (pass == 0) {
        const long a = disk_number(last_component(x->path)), b = disk_number(last_component(y->path));
        if (a != b) return a < b;
      }
      return natural_less(x->path, y->path);
    });
    // Two entries that would be the same disk make the set ambiguous: a
    // name an archive holds twice, or two disks of one number.
    for (std::size_t k = 1; k < found.size(); ++k) {
      const std::string& a = found[k - 1]->path;
      const std::string& b = found[k]->path;
      if (a == b) {
        error = "'" + a + "' twice";
        return false;
      }
      // Pass 1 runs only when no image has a disk number, so there each gives -1; without the test
      // of pass any two images would clash.
      const long n = disk_number(last_component(a));
      if (pass == 0 && n == disk_number(last_component(b))) {
        error = "two disks numbered " + std::to_string(n) + ": '" + a + "' and '" + b + "'";
        return false;
      }
    }
    bool all_folders = true, all_images = true;
    for (const SetEntry* e : found) {
      out.disks.push_back(e->path);
      all_folders = all_folders && e->directory;
      all_images = all_images && !e->directory;
    }
    if (!all_folders && !all_images) {
      error = "both disk folders and disk images: '" + out.disks.front() + "' and others";
      out.disks.clear();
      return false;
    }
    out.shape = all_folders ? SetShape::folders : SetShape::images;
    return true;
  }
  if (!one_disk) {
    error = "no disks (folders or images named like DISK1, or disk images)";
    return false;
  }
  out.shape = SetShape::one_disk;
  // One folder that holds everything is the disk's root.
  std::string root;
  bool first = true;
  for (const SetEntry& e : entries) {
    // A file at the top has no folder above it, so its top is empty and ends the search.
    // "GAME/A.EXE" and "GAME/B.DAT" give the root "GAME"; adding "README" makes it empty, the
    // whole.
    const std::size_t slash = e.path.find('/');
    const std::string top =
        slash == std::string::npos ? (e.directory ? e.path : std::string()) : e.path.substr(0, slash);
    if (first) root = top;
    else if (top != root) root.clear();
    first = false;
    if (root.empty()) break;
  }
  out.root = root;
  return true;
}

}  // namespace dosinst
