/*
 * Turns a partition number into the byte offset and length of a FAT volume. find_volume first asks
 * read_fat_geometry whether the image itself is one; failing that, it reads sector 0 as a
 * partition table, and list_partitions gathers the primaries, then walks the extended chain,
 * before a match is chosen. Damage met on that walk fails the search even when the wanted
 * partition came earlier. Positions stay in sectors until find_volume multiplies them into bytes.
 */
#include "platform/fat/partition_table.h"

#include <vector>

#include "platform/fat/boot_sector.h"

namespace dosinst {

namespace {

constexpr std::uint64_t SECTOR = 512;  // partition tables count 512-byte sectors
constexpr int MAX_LOGICAL = 128;

// Little-endian. The top byte is cast first because shifting 0x80 or more left by 24 would not fit
// in an int.
std::uint32_t u32_at(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

struct Slot {
  std::uint8_t status, type;
  std::uint32_t start, sectors;
};

// Serves sector 0 and the extended boot records alike, as both keep four 16-byte entries from byte
// 446 and end in 55 AA. `slots` is filled only on success.
bool read_table(ImageSource& image, std::uint64_t sector, Slot slots[4]) {
  std::uint8_t b[SECTOR];
  if (!image.read_at(sector * SECTOR, b, SECTOR) || b[510] != 0x55 || b[511] != 0xAA) return false;
  for (int i = 0; i < 4; ++i) {
    const std::uint8_t* e = b + 446 + 16 * i;
    slots[i] = {e[0], e[4], u32_at(e + 8), u32_at(e + 12)};
  }
  return true;
}

bool is_extended(std::uint8_t type) { return type == 0x05 || type == 0x0F || type == 0x85; }

std::string hex(std::uint8_t type) {
  const char* digits = "0123456789ABCDEF";
  return {digits[type >> 4], digits[type & 15]};
}

struct Found {
  int number;
  std::uint8_t type;
  std::uint64_t start, sectors;  // absolute, in sectors
};

// Every partition of the table, primaries then logical ones, checked to lie
// inside the image. False with `error` for a damaged table.
bool list_partitions(ImageSource& image, const Slot primary[4], std::vector<Found>& out, std::string& error) {
  // Rounds down, so a trailing partial sector holds no part of a partition.
  const std::uint64_t image_sectors = image.size() / SECTOR;
  const auto inside = [&](std::uint64_t start, std::uint64_t sectors, const std::string& what) {
    // Sector 0 holds the table itself, so no partition may start there. In an image of 2880
    // sectors, start 2048 with 832 sectors just fits; 833 fails. The 64-bit sum of the 32-bit
    // fields cannot wrap.
    if (start == 0 || sectors == 0 || start + sectors > image_sectors) {
      error = what + " lies outside the image (sectors " + std::to_string(start) + " to " +
              std::to_string(start + sectors) + " of " + std::to_string(image_sectors) + ")";
      return false;
    }
    return true;
  };
  const Slot* extended = nullptr;
  for (int i = 0; i < 4; ++i) {
    const Slot& s = primary[i];
    if (s.type == 0) continue;
    const std::string what = "partition " + std::to_string(i + 1);
    if (!inside(s.start, s.sectors, what)) return false;
    out.push_back({i + 1, s.type, s.start, s.sectors});
    // The extended partition is listed too, so asking for it by number reports its type rather
    // than a missing partition. Just the first one has its chain walked.
    if (is_extended(s.type) && extended == nullptr) extended = &s;
  }
  if (extended == nullptr) return true;
  // The chain of extended boot records: each names one logical partition
  // (relative to itself) and the next record (relative to the extended one).
  const std::uint64_t base = extended->start, end = base + extended->sectors;
  std::uint64_t record = base;
  std::vector<std::uint64_t> seen;
  for (int number = 5;; ++number) {
    for (const std::uint64_t s : seen)
      if (s == record) {
        error = "the extended partition's records loop";
        return false;
      }
    if (number - 5 >= MAX_LOGICAL) {
      error = "the extended partition holds more than " + std::to_string(MAX_LOGICAL) + " records";
      return false;
    }
    seen.push_back(record);
    Slot slots[4];
    if (!read_table(image, record, slots)) {
      error = "the extended boot record at sector " + std::to_string(record) + " is not valid";
      return false;
    }
    // An empty first slot adds no partition, yet the record still uses up a number: if the record
    // for 5 is empty, the next one gives 6.
    if (slots[0].type != 0) {
      const std::uint64_t start = record + slots[0].start;
      const std::string what = "partition " + std::to_string(number);
      if (!inside(start, slots[0].sectors, what)) return false;
      if (slots[0].start == 0 || start + slots[0].sectors > end) {
        error = what + " lies outside its extended partition";
        return false;
      }
      out.push_back({number, slots[0].type, start, slots[0].sectors});
    }
    if (slots[1].type == 0 || !is_extended(slots[1].type)) return true;
    // Links count from the extended partition, not from the current record. With base 1000 and the
    // record at 3000, a link of 5000 leads to 6000, while a first slot starting at 63 means sector
    // 3063.
    const std::uint64_t next = base + slots[1].start;
    if (slots[1].start == 0 || next >= end) {
      error = "the extended partition's records lead outside it";
      return false;
    }
    record = next;
  }
}

}  // namespace

bool is_fat_partition_type(std::uint8_t type) {
  return type == 0x01 || type == 0x04 || type == 0x06 || type == 0x0B || type == 0x0C || type == 0x0E;
}

bool find_volume(ImageSource& image, int partition, VolumePlace& out, std::string& error) {
  FatGeometry geometry;
  std::string fat_error;
  const bool whole = read_fat_geometry(image, geometry, fat_error);
  Slot primary[4];
  // Not tried on a whole volume, whose boot sector can carry the same 55 AA signature. Status
  // bytes must be 0 or 80h and at least one type nonzero; otherwise the sector is no table and the
  // FAT error is reported.
  const bool table = !whole && read_table(image, 0, primary) && [&] {
    for (const Slot& s : primary)
      if ((s.status != 0 && s.status != 0x80)) return false;
    for (const Slot& s : primary)
      if (s.type != 0) return true;
    return false;
  }();
  if (partition == 0 && whole) {
    out = {0, image.size(), 0, 0};
    return true;
  }
  if (!table) {
    error = whole ? "the image holds one volume and no partition table, so it has no partition " +
                        std::to_string(partition)
                  : fat_error;
    return false;
  }
  std::vector<Found> found;
  if (!list_partitions(image, primary, found, error)) return false;
  for (const Found& f : found) {
    // With 0, other types are passed over; with a number, other numbers are, so a type mismatch
    // below concerns the partition asked for.
    if (partition == 0 ? !is_fat_partition_type(f.type) : f.number != partition) continue;
    if (!is_fat_partition_type(f.type)) {
      error = "partition " + std::to_string(partition) + " is of type " + hex(f.type) + ", not FAT";
      return false;
    }
    out = {f.start * SECTOR, f.sectors * SECTOR, f.number, f.type};
    return true;
  }
  error = partition == 0 ? std::string("the partition table holds no FAT partition")
                         : "the partition table has no partition " + std::to_string(partition);
  return false;
}

void split_partition_suffix(const std::string& text, std::string& path, int& partition) {
  path = text;
  partition = 0;
  const std::size_t at = text.rfind('@');
  // At most three digits, so `n` cannot overflow. "disk.img@5" gives "disk.img" and 5; "@5",
  // "disk.img@" and "disk.img@1234" stay whole paths.
  if (at == std::string::npos || at == 0 || at + 1 == text.size() || text.size() - at - 1 > 3) return;
  int n = 0;
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return;
    n = n * 10 + (text[i] - '0');
  }
  if (n < 1 || n > 255) return;
  path = text.substr(0, at);
  partition = n;
}

}  // namespace dosinst
