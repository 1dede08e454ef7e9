// libFuzzer target for the set finder: the input is a listing, one entry a
// line ("d PATH" a folder, "i PATH" a disk image, "f PATH" another file),
// as a folder's walk or an archive's members give it. Whatever the names,
// the set found is made of entries of the listing, of the kind its shape
// says, each once; one disk's root holds every entry; the natural order is
// irreflexive and asymmetric on the names; nothing may crash or hang.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/archive/set_finder.h"

namespace {

constexpr std::size_t MAX_ENTRIES = 2000;

std::vector<dosinst::SetEntry> listing(const std::uint8_t* data, std::size_t size) {
  std::vector<dosinst::SetEntry> entries;
  std::size_t at = 0;
  while (at < size && entries.size() < MAX_ENTRIES) {
    std::size_t end = at;
    while (end < size && data[end] != '\n') ++end;
    const std::string line(reinterpret_cast<const char*>(data + at), end - at);
    at = end + 1;
    // An archive may name a member twice; the finder must refuse that.
    if (line.size() < 3 || line[1] != ' ') continue;
    entries.push_back(dosinst::SetEntry{line.substr(2), line[0] == 'd', line[0] == 'i'});
  }
  return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<dosinst::SetEntry> entries = listing(data, size);
  for (const bool one_disk : {false, true}) {
    dosinst::SetLayout layout;
    std::string error;
    if (!dosinst::find_set(entries, one_disk, layout, error)) {
      if (error.empty()) __builtin_trap();
      continue;
    }
    if (layout.shape == dosinst::SetShape::one_disk) {
      if (!one_disk) __builtin_trap();
      // The root holds every entry.
      for (const dosinst::SetEntry& e : entries)
        if (!layout.root.empty() && e.path != layout.root && !e.path.starts_with(layout.root + "/"))
          __builtin_trap();
      continue;
    }
    if (layout.disks.empty()) __builtin_trap();
    const bool folders = layout.shape == dosinst::SetShape::folders;
    std::set<std::string> seen;
    for (const std::string& disk : layout.disks) {
      if (!seen.insert(disk).second) __builtin_trap();  // a disk twice
      bool listed = false;
      for (const dosinst::SetEntry& e : entries)
        if (e.path == disk && e.directory == folders && (folders || e.image)) listed = true;
      if (!listed) __builtin_trap();
    }
  }
  // The natural order: irreflexive and asymmetric on the names listed.
  for (std::size_t i = 0; i < entries.size() && i < 64; ++i) {
    const std::string& a = entries[i].path;
    dosinst::disk_number(a);
    if (dosinst::natural_less(a, a)) __builtin_trap();
    const std::string& b = entries[(i * 7 + 1) % entries.size()].path;
    if (dosinst::natural_less(a, b) && dosinst::natural_less(b, a)) __builtin_trap();
  }
  return 0;
}
