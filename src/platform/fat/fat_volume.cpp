/*
 * Reads a FAT volume's directories and cluster chains out of an image. Lookups, listings and
 * labels all go through scan, which hands raw 32-byte entries to a callback; scan in turn relies
 * on walk_chain to say how many clusters of a directory can be used. Every step along a chain goes
 * through fat_entry, which reads the attached table if there is one and the cached image
 * otherwise. The walks share one bitmap of clusters seen, so two of them cannot run at the same
 * time on one volume.
 */
#include "platform/fat/fat_volume.h"

#include <cstring>

#include "platform/fat/fat_names.h"
#include "platform/fat/fat_table.h"

namespace dosinst {

namespace {

constexpr std::size_t ENTRY_SIZE = 32;
constexpr std::uint8_t END_OF_DIRECTORY = 0x00;
constexpr std::uint8_t DELETED = 0xE5;
constexpr std::uint8_t LONG_NAME = 0x0F;  // read-only, hidden, system and label together

std::uint16_t u16_at(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::uint32_t u32_at(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The top two attribute bits are masked off before the comparison, so they do not hide a long-name
// part.
bool is_long_name(const std::uint8_t* raw) { return (raw[11] & 0x3F) == LONG_NAME; }

// A file or directory entry: in use, not a long-name part, not a label, not "." or "..".
bool names_file(const std::uint8_t* raw) {
  // A short name cannot begin with a dot, so the first byte is enough to drop "." and "..".
  if (raw[0] == DELETED || raw[0] == '.' || is_long_name(raw)) return false;
  return (raw[11] & FAT_ATTR_LABEL) == 0;
}

}  // namespace

FatVolume::FatVolume(ImageSource& image, const FatGeometry& geometry)
    : image_(image),
      geometry_(geometry),
      cache_(image, geometry.bytes_per_sector),
      seen_((geometry.cluster_count + 2 + 63) / 64) {}

std::unique_ptr<FatVolume> FatVolume::open(ImageSource& image, std::string& error) {
  FatGeometry geometry;
  if (!read_fat_geometry(image, geometry, error)) return nullptr;
  // The constructor is private, so std::make_unique could not call it.
  return std::unique_ptr<FatVolume>(new FatVolume(image, geometry));
}

FatEntry FatVolume::entry_of(const std::uint8_t* raw, std::uint64_t offset) const {
  FatEntry e;
  // Stored lower-case ASCII letters are raised here, while labels() gives the text as stored.
  for (char c : fat_search_form(raw)) e.name += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  std::memcpy(e.raw_name, raw, 11);
  e.attributes = raw[11];
  e.time = u16_at(raw + 22);
  e.date = u16_at(raw + 24);
  e.first_cluster = u16_at(raw + 26);
  // The high half of the cluster number exists on FAT32 only; older systems
  // kept other things in those bytes.
  if (geometry_.width == FatWidth::fat32) e.first_cluster |= std::uint32_t{u16_at(raw + 20)} << 16;
  e.size = e.is_directory() ? 0 : u32_at(raw + 28);
  e.entry_offset = offset;
  return e;
}

bool FatVolume::fat_entry(std::uint32_t cluster, std::uint32_t& value) {
  // With a table attached, changes not yet flushed are seen too. The range is checked here because
  // FatTable::get indexes its bytes without a check.
  if (table_ != nullptr) {
    if (cluster >= geometry_.cluster_count + 2) return false;
    value = table_->get(cluster);
    return true;
  }
  const std::uint64_t fat = geometry_.fat_offset + std::uint64_t{geometry_.active_fat} * geometry_.fat_bytes;
  std::uint8_t b[4];
  switch (geometry_.width) {
    case FatWidth::fat32:
      if (!cache_.read(fat + std::uint64_t{cluster} * 4, b, 4)) return false;
      value = u32_at(b) & 0x0FFFFFFF;
      return true;
    case FatWidth::fat16:
      if (!cache_.read(fat + std::uint64_t{cluster} * 2, b, 2)) return false;
      value = u16_at(b);
      return true;
    case FatWidth::fat12: break;
  }
  // FAT12: two entries share three bytes; an even entry is the low 12 bits of
  // its little-endian pair, an odd one the high 12 bits.
  if (!cache_.read(fat + cluster + cluster / 2, b, 2)) return false;
  const std::uint32_t pair = u16_at(b);
  value = (cluster & 1) != 0 ? pair >> 4 : pair & 0x0FFF;
  return true;
}

bool FatVolume::is_end_mark(std::uint32_t value) const {
  switch (geometry_.width) {
    case FatWidth::fat12: return value >= 0xFF8;
    case FatWidth::fat16: return value >= 0xFFF8;
    case FatWidth::fat32: return value >= 0x0FFFFFF8;
  }
  return true;
}

ChainEnd FatVolume::follow_chain(std::uint32_t first, std::uint32_t& length) {
  std::uint32_t last;
  return follow_chain(first, length, last);
}

ChainEnd FatVolume::follow_chain(std::uint32_t first, std::uint32_t& length, std::uint32_t& last) {
  return walk_chain(first, length, last, nullptr);
}

ChainEnd FatVolume::follow_chain(std::uint32_t first, std::uint32_t& length, std::vector<ClusterRun>& runs) {
  std::uint32_t last;
  // Cleared here because walk_chain only appends, and for cluster 0 it returns before touching the
  // runs.
  runs.clear();
  return walk_chain(first, length, last, &runs);
}

// Each step sets a bit that was clear or stops, so the walk ends after at most one step for each
// data cluster. A chain 5, 6, 7 that points back to 5 gives loop with a length of 3 and a last
// cluster of 7.
ChainEnd FatVolume::walk_chain(std::uint32_t first, std::uint32_t& length, std::uint32_t& last,
                               std::vector<ClusterRun>* runs) {
  length = 0;
  last = 0;
  if (first == 0) return ChainEnd::end_mark;
  // Only the words the last walk set are cleared: a large FAT32 volume's
  // bitmap is not swept for every file.
  for (const std::uint32_t w : touched_) seen_[w] = 0;
  touched_.clear();
  std::uint32_t cluster = first;
  for (;;) {
    // Checked before the bitmap and the FAT are indexed with a number that came from the disk.
    if (!in_range(cluster)) return ChainEnd::out_of_range;
    std::uint64_t& word = seen_[cluster / 64];
    const std::uint64_t bit = std::uint64_t{1} << (cluster % 64);
    if ((word & bit) != 0) return ChainEnd::loop;
    // A word is noted when its first bit is about to be set, so each appears once in the list to
    // clear.
    if (word == 0) touched_.push_back(cluster / 64);
    word |= bit;
    std::uint32_t next;
    if (!fat_entry(cluster, next)) return ChainEnd::read_error;
    // Tested before counting, so length, last and runs leave out a cluster that the FAT gives as
    // free.
    if (next == 0) return ChainEnd::free_cluster;
    ++length;
    last = cluster;
    if (runs != nullptr) {
      // A cluster that directly follows the last run extends it: 5, 6, 7, 10 becomes a run of 3
      // from 5 and a run of 1 from 10.
      if (!runs->empty() && runs->back().first + runs->back().count == cluster) ++runs->back().count;
      else runs->push_back(ClusterRun{cluster, 1});
    }
    if (is_end_mark(next)) return ChainEnd::end_mark;
    cluster = next;
  }
}

void FatVolume::scan(const FatEntry& dir, const RawVisit& visit, bool past_end) {
  std::uint8_t raw[ENTRY_SIZE];
  // On FAT12 and FAT16 the root is a fixed area with no chain, recognised by its entry offset of
  // 0.
  if (dir.is_root() && !root_is_chain()) {
    for (std::uint32_t i = 0; i < geometry_.root_entries; ++i) {
      const std::uint64_t offset = geometry_.root_offset + std::uint64_t{i} * ENTRY_SIZE;
      if (!cache_.read(offset, raw, ENTRY_SIZE) || (raw[0] == END_OF_DIRECTORY && !past_end)) return;
      if (!visit(raw, offset)) return;
    }
    return;
  }
  std::uint32_t length;
  // Only the length is kept, and the loop below steps through the FAT again that many times. The
  // seen bitmap is no longer needed by then, so the visitor may follow chains itself.
  follow_chain(dir.first_cluster, length);  // a damaged chain ends the directory
  std::uint32_t cluster = dir.first_cluster;
  const auto per_cluster = static_cast<std::uint32_t>(geometry_.bytes_per_cluster / ENTRY_SIZE);
  for (std::uint32_t k = 0; k < length; ++k) {
    if (!in_range(cluster)) return;
    for (std::uint32_t i = 0; i < per_cluster; ++i) {
      const std::uint64_t offset = cluster_offset(cluster) + std::uint64_t{i} * ENTRY_SIZE;
      // A first byte of 0 ends the whole directory, not just this cluster, unless the caller asked
      // to go past it.
      if (!cache_.read(offset, raw, ENTRY_SIZE) || (raw[0] == END_OF_DIRECTORY && !past_end)) return;
      if (!visit(raw, offset)) return;
    }
    if (!fat_entry(cluster, cluster)) return;
  }
}

FatEntry FatVolume::root() const {
  FatEntry e;
  // The entry offset stays 0, which is what makes is_root() true for this entry.
  e.attributes = FAT_ATTR_DIRECTORY;
  if (root_is_chain()) e.first_cluster = geometry_.root_cluster;
  return e;
}

std::vector<std::string> FatVolume::labels() {
  std::vector<std::string> out;
  scan(root(), [&](const std::uint8_t* raw, std::uint64_t) {
    // Long-name parts carry the label bit as well, so they have to be ruled out before it is
    // tested.
    if (raw[0] != DELETED && !is_long_name(raw) && (raw[11] & FAT_ATTR_LABEL) != 0)
      out.push_back(fat_search_form(raw));
    return true;
  });
  return out;
}

bool FatVolume::find(const std::vector<std::string>& components, FatEntry& out) {
  // Holds each entry from the root down to the current one, so ".." drops the last instead of
  // reading the directory's own ".." entry.
  std::vector<FatEntry> trail{root()};
  for (const std::string& component : components) {
    if (component == ".") continue;
    if (component == "..") {
      if (trail.size() > 1) trail.pop_back();
      continue;
    }
    std::uint8_t wanted[11];
    // Tested before each descent, so a file in the middle of a path ends the lookup.
    if (!trail.back().is_directory() || !fat_short_name(component, wanted)) return false;
    bool found = false;
    FatEntry next;
    scan(trail.back(), [&](const std::uint8_t* raw, std::uint64_t offset) {
      // Both names are in stored form, with 0x05 for a leading 0xE5, so they can be compared byte
      // by byte.
      if (!names_file(raw) || !fat_names_equal(raw, wanted)) return true;
      next = entry_of(raw, offset);
      found = true;
      return false;
    });
    if (!found) return false;
    trail.push_back(next);
  }
  // Written only on success; a failed lookup leaves the caller's entry untouched.
  out = trail.back();
  return true;
}

std::vector<FatEntry> FatVolume::list(const FatEntry& dir) {
  std::vector<FatEntry> out;
  // scan does not look at the directory bit, so without this test a file's contents would be taken
  // for entries.
  if (!dir.is_directory()) return out;
  scan(dir, [&](const std::uint8_t* raw, std::uint64_t offset) {
    if (names_file(raw)) out.push_back(entry_of(raw, offset));
    return true;
  });
  return out;
}

}  // namespace dosinst
