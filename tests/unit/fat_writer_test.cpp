// The FAT writer on volumes built in memory: damage refused before anything
// is written, failed writes that leave the volume sound, the dirty marks,
// and the partition table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/fat/block_device.h"
#include "platform/fat/fat_file.h"
#include "platform/fat/fat_writer.h"
#include "platform/fat/partition_table.h"
#include "unit/fat_test_volume.h"

namespace dosinst {
namespace {

using fat_test::Volume;

// Drives the FAT writer and the partition lookup on byte vectors in memory, so that a test can
// damage single bytes, count the device's writes and make a chosen one fail. The writer tests put
// the volume from sound_volume behind a MemoryDevice, open a FatWriter on it and judge it by its
// statuses, the bytes left and the write count. Opening doubles as the check for soundness, since
// it refuses a damaged tree. The partition tests build table records by hand and compare the byte
// range find_volume gives. The stamp is fixed at 2024-12-24 13:30:00, so the date and time of a
// written entry can be compared exactly.
DosStamp fixed_now() { return {0x5998, 0x6BC0}; }

// A FAT16 volume with a directory SUB (cluster 2) holding FILE.TXT
// (clusters 3 and 4) and a root file ROOT.TXT (cluster 5).
Volume sound_volume() {
  Volume v(true);
  v.bytes[38] = 0x29;  // an extended boot record: the dirty flag lives at 37
  v.root_entry("SUB        ", 0x10, 2);
  v.chain({2});
  v.entry(v.cluster_offset(2), ".          ", 0x10, 2, 0);
  // Cluster 0 in ".." stands for the root directory, which has no cluster number on FAT16.
  v.entry(v.cluster_offset(2) + 32, "..         ", 0x10, 0, 0);
  // 700 bytes need both 512-byte clusters of the chain 3, 4. This is the third 32-byte entry of
  // SUB, so the next free slot is at offset 96.
  v.entry(v.cluster_offset(2) + 64, "FILE    TXT", 0x20, 3, 700);
  v.chain({3, 4});
  v.root_entry("ROOT    TXT", 0x20, 5, 10);
  v.chain({5});
  return v;
}

// Each case breaks one rule of the sound volume and expects open to fail, name the entry at fault
// and leave the device untouched.
TEST(FatWriter, DamagedVolumesAreRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* what;
    void (*damage)(Volume&);
    // A part of the message, not the whole. Where chains meet, the one checked later is blamed:
    // OTHER in the root starts at cluster 4, yet the fault names FILE.TXT, so the root's files
    // claim their clusters before those of SUB.
    const char* fault;
  };
  const Case cases[] = {
      {"two files share a cluster", [](Volume& v) { v.root_entry("OTHER   TXT", 0x20, 4, 100); },
       "\\SUB\\FILE.TXT: its chain reaches cluster 4, a cluster of another chain"},
      {"two directories share their clusters", [](Volume& v) { v.root_entry("SAME       ", 0x10, 2); },
       "\\SAME: its chain reaches cluster 2"},
      {"a directory holds itself",
       [](Volume& v) { v.entry(v.cluster_offset(2) + 96, "SELF       ", 0x10, 2, 0); },
       "\\SUB\\SELF: its chain reaches cluster 2"},
      {"a chain loops",
       [](Volume& v) {
         // The last link points back to 3, so the chain runs 3, 4, 3 and has no end mark.
         v.chain({3, 4}, 3);
       },
       "\\SUB\\FILE.TXT: its chain loops"},
      {"a directory's chain reaches a free cluster", [](Volume& v) { v.set_fat(2, 9); },
       "\\SUB: its chain reaches a free cluster"},
      {"a size beyond the chain", [](Volume& v) { v.put32(v.cluster_offset(2) + 64 + 28, 2000); },
       "\\SUB\\FILE.TXT: its size of 2000 bytes is beyond its 2 clusters"},
      {"a cluster beyond the volume", [](Volume& v) { v.set_fat(5, 60000); },
       "\\ROOT.TXT: its chain names a cluster outside the volume"},
      {"a directory without clusters", [](Volume& v) { v.root_entry("NOWHERE    ", 0x10, 0); },
       "\\NOWHERE: a directory without clusters"},
      {"a boot sector of no volume", [](Volume& v) { v.bytes[13] = 3; }, "3 sectors per cluster"},
  };
  for (const Case& c : cases) {
    // A fresh volume for each case, so that one damage can't hide behind another.
    Volume v = sound_volume();
    c.damage(v);
    MemoryDevice device(v.bytes);
    std::string error;
    EXPECT_FALSE(FatWriter::open(device, fixed_now, error)) << c.what;
    EXPECT_NE(error.find(c.fault), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(device.writes(), 0u) << c.what;
  }
  // The counterpart: without damage the same volume opens, so the refusals above come from the
  // damage alone.
  MemoryDevice device(sound_volume().bytes);
  std::string error;
  EXPECT_TRUE(FatWriter::open(device, fixed_now, error)) << error;
}

// Writes a little of everything; false when a step failed.
bool some_changes(FatWriter& w) {
  // Each later step stands before its `&& ok`, so it runs even when an earlier one failed. The
  // writer is thus also exercised after a failed write.
  bool ok = w.make_dir({"NEW"}) == FatStatus::ok;
  FatStatus status;
  int f = w.open_file({"NEW", "A.TXT"}, true, false, status);
  // 3000 bytes take six clusters of 512, so this step allocates a chain and not just one cluster.
  ok = f >= 0 && w.write(f, std::string(3000, 'a').data(), 3000) == 3000 && ok;
  ok = w.close(f) && ok;
  // Appends to an existing file: 700 + 4 bytes still fit the two clusters it has, so only data and
  // the entry change.
  f = w.open_file({"SUB", "FILE.TXT"}, false, true, status);
  ok = f >= 0 && w.write(f, "more", 4) == 4 && ok;
  ok = w.close(f) && ok;
  ok = w.remove({"ROOT.TXT"}) == FatStatus::ok && ok;
  // A cluster holds 512 / 32 = 16 entries. SUB has 3, and 20 more make 23, which need a second
  // cluster.
  for (int i = 0; i < 20; ++i) {  // grows SUB by a cluster
    f = w.open_file({"SUB", "F" + std::to_string(i)}, true, false, status);
    ok = f >= 0 && w.close(f) && ok;
  }
  std::string error;
  // The flush comes first in the condition, so it is tried even after a failed step.
  return w.flush(error) && ok;
}

// A write that fails at any point is reported, and never leaves the volume
// damaged: it opens again and its tree checks sound.
TEST(FatWriter, FailedWritesLeaveASoundVolume) {
  std::uint64_t total;
  {
    MemoryDevice device(sound_volume().bytes);
    std::string error;
    auto w = FatWriter::open(device, fixed_now, error);
    ASSERT_TRUE(w) << error;
    ASSERT_TRUE(some_changes(*w));
    // The count of an undisturbed run, flush included. The changes and the stamp are the same each
    // time, so write n below is the same write as here.
    total = device.writes();
  }
  for (std::uint64_t n = 1; n <= total; ++n) {
    MemoryDevice device(sound_volume().bytes);
    // Writes count from 1, and opening makes none, so the failure falls within some_changes and
    // not in the open before it.
    device.fail_write(n);
    std::string error;
    auto w = FatWriter::open(device, fixed_now, error);
    ASSERT_TRUE(w) << error;
    EXPECT_FALSE(some_changes(*w)) << "write " << n << " failed unnoticed";
    // The writer is gone before the bytes are taken, so they are what it finally leaves.
    w.reset();
    // A new device without the planned failure: only the state of the bytes can make this open
    // fail.
    MemoryDevice after(device.bytes());
    EXPECT_TRUE(FatWriter::open(after, fixed_now, error)) << "after write " << n << " failed: " << error;
  }
}

TEST(FatWriter, DirtyWhileWritingCleanWhenFlushed) {
  Volume v = sound_volume();
  MemoryDevice device(v.bytes);
  std::string error;
  auto w = FatWriter::open(device, fixed_now, error);
  ASSERT_TRUE(w) << error;
  // FAT[1] of the first FAT, read anew at each call. The FAT starts at sector 1, and a FAT16 entry
  // has two bytes, low byte first, so entry 1 is at 512 + 2.
  const auto fat1 = [&] { return device.bytes()[512 + 3] << 8 | device.bytes()[512 + 2]; };
  EXPECT_EQ(device.writes(), 0u) << "opening writes nothing";
  FatStatus status;
  const int f = w->open_file({"X.TXT"}, true, false, status);
  ASSERT_GE(f, 0);
  // The two marks have opposite senses: the boot sector's bit is set while dirty, FAT[1]'s top bit
  // is cleared.
  EXPECT_EQ(device.bytes()[37] & 1, 1) << "the boot sector's dirty flag";
  EXPECT_EQ(fat1() & 0x8000, 0) << "FAT[1]'s clean bit";
  ASSERT_EQ(w->write(f, "x", 1), 1);
  ASSERT_TRUE(w->close(f));
  // The file is closed before the flush; both marks must then be back to clean.
  ASSERT_TRUE(w->flush(error)) << error;
  EXPECT_EQ(device.bytes()[37] & 1, 0);
  EXPECT_EQ(fat1() & 0x8000, 0x8000);
  // What was written reads back, with the stamp given.
  FatEntry e;
  ASSERT_TRUE(w->volume().find({"X.TXT"}, e));
  EXPECT_EQ(e.size, 1u);
  EXPECT_EQ(e.date, fixed_now().date);
  EXPECT_EQ(e.time, fixed_now().time);
}

// --- partitions ---------------------------------------------------------------

void put_slot(std::vector<std::uint8_t>& disk, std::uint64_t sector, int slot, std::uint8_t type,
              std::uint32_t start, std::uint32_t sectors) {
  // The table starts at byte 446 of its sector and has four slots of 16 bytes, so `slot` runs from
  // 0 to 3.
  std::uint8_t* e = &disk[sector * 512 + 446 + 16 * slot];
  e[4] = type;
  // Start and length are 32-bit sector numbers, low byte first: 300 is stored as 2C 01 00 00.
  for (int i = 0; i < 4; ++i) {
    e[8 + i] = static_cast<std::uint8_t>(start >> (8 * i));
    e[12 + i] = static_cast<std::uint8_t>(sectors >> (8 * i));
  }
  // The signature that ends a partition record, needed in the extended partition's records as well
  // as in sector 0.
  disk[sector * 512 + 510] = 0x55;
  disk[sector * 512 + 511] = 0xAA;
}

TEST(FatPartitions, PrimaryAndLogicalPartitions) {
  // Sectors: 1-99 Linux (83), 100-199 FAT16 (06), an extended partition
  // 200-499 holding logical FAT12 at 210 and FAT32 at 310.
  std::vector<std::uint8_t> disk(600 * 512, 0);
  put_slot(disk, 0, 0, 0x83, 1, 99);
  put_slot(disk, 0, 1, 0x06, 100, 100);
  put_slot(disk, 0, 2, 0x05, 200, 300);
  // A logical partition's start counts from the record that holds it: 200 + 10 = 210.
  put_slot(disk, 200, 0, 0x01, 10, 90);
  // The link to the next record counts from the start of the extended partition: 200 + 100 = 300,
  // where the next slot is put.
  put_slot(disk, 200, 1, 0x05, 100, 200);
  put_slot(disk, 300, 0, 0x0B, 10, 190);
  MemoryImage image(disk.data(), disk.size());
  struct Case {
    int partition;
    std::uint64_t offset, size;  // in sectors; 0: refused
    const char* error;
  };
  // Partition 0 asks for the first FAT partition, here number 2, as 1 is Linux. Logical ones count
  // from 5 even though primary slot 4 is empty.
  const Case cases[] = {
      {0, 100, 100, ""},
      {2, 100, 100, ""},
      {5, 210, 90, ""},
      {6, 310, 190, ""},
      {1, 0, 0, "partition 1 is of type 83, not FAT"},
      {3, 0, 0, "partition 3 is of type 05, not FAT"},
      {4, 0, 0, "the partition table has no partition 4"},
      {7, 0, 0, "the partition table has no partition 7"},
  };
  for (const Case& c : cases) {
    VolumePlace place;
    std::string error;
    const bool found = find_volume(image, c.partition, place, error);
    EXPECT_EQ(found, c.size != 0) << c.partition << ": " << error;
    if (found) {
      EXPECT_EQ(place.offset, c.offset * 512) << c.partition;
      EXPECT_EQ(place.size, c.size * 512) << c.partition;
    } else {
      EXPECT_EQ(error, c.error) << c.partition;
    }
  }
  // Damaged tables.
  auto looped = disk;
  // Links count from the extended partition's start, so 100 gives 200 + 100 = 300, the record's
  // own sector.
  put_slot(looped, 300, 1, 0x05, 100, 50);  // the second record names itself
  MemoryImage loop_image(looped.data(), looped.size());
  VolumePlace place;
  std::string error;
  // Number 7 lies past the two logical partitions, so the search has to follow the looping link.
  EXPECT_FALSE(find_volume(loop_image, 7, place, error));
  EXPECT_EQ(error, "the extended partition's records loop");
  auto beyond = disk;
  // 100 + 1000 = 1100 sectors, while the image has 600.
  put_slot(beyond, 0, 1, 0x06, 100, 1000);
  MemoryImage beyond_image(beyond.data(), beyond.size());
  EXPECT_FALSE(find_volume(beyond_image, 2, place, error));
  EXPECT_EQ(error, "partition 2 lies outside the image (sectors 100 to 1100 of 600)");
}

// With no partition table, partition 0 means the whole image and any other number is refused.
TEST(FatPartitions, UnpartitionedVolume) {
  Volume v;
  MemoryImage image(v.bytes.data(), v.bytes.size());
  VolumePlace place;
  std::string error;
  ASSERT_TRUE(find_volume(image, 0, place, error)) << error;
  EXPECT_EQ(place.offset, 0u);
  EXPECT_EQ(place.size, v.bytes.size());
  EXPECT_FALSE(find_volume(image, 1, place, error));
  EXPECT_EQ(error, "the image holds one volume and no partition table, so it has no partition 1");
  // All zeros are neither a table nor a boot sector; the error is that of a failed volume check.
  std::vector<std::uint8_t> zeros(64 * 512, 0);
  MemoryImage nothing(zeros.data(), zeros.size());
  EXPECT_FALSE(find_volume(nothing, 0, place, error));
  EXPECT_NE(error.find("bytes per sector"), std::string::npos) << error;
}

TEST(FatPartitions, PartitionSuffix) {
  struct Case {
    const char* text;
    const char* path;
    int partition;
  };
  // Only a number after the last "@" that is in range, with a path before it, is split off.
  // Otherwise the text stays whole and the partition is 0, so 0 and 256 remain part of the name.
  const Case cases[] = {
      {"disk.img@2", "disk.img", 2},
      {"disk.img@5", "disk.img", 5},
      {"a@b.img", "a@b.img", 0},
      {"disk.img@", "disk.img@", 0},
      {"disk.img@0", "disk.img@0", 0},
      {"disk.img@256", "disk.img@256", 0},
      {"@3", "@3", 0},
      {"x@1@12", "x@1", 12},
      {"disk.img", "disk.img", 0},
  };
  for (const Case& c : cases) {
    std::string path;
    int partition;
    split_partition_suffix(c.text, path, partition);
    EXPECT_EQ(path, c.path) << c.text;
    EXPECT_EQ(partition, c.partition) << c.text;
  }
}

}  // namespace
}  // namespace dosinst

namespace dosinst {
namespace {

TEST(FatWriter, ReadOnlyFilesAreReadNotWritten) {
  Volume v = sound_volume();
  // ROOT.TXT is the second root entry, hence + 32; byte 11 of an entry holds its attributes.
  v.bytes[v.root_offset() + 32 + 11] = FAT_ATTR_READ_ONLY | FAT_ATTR_ARCHIVE;  // ROOT.TXT
  std::memcpy(&v.bytes[v.cluster_offset(5)], "0123456789", 10);
  MemoryDevice device(v.bytes);
  std::string error;
  auto w = FatWriter::open(device, fixed_now, error);
  ASSERT_TRUE(w) << error;
  FatStatus status;
  EXPECT_EQ(w->open_file({"ROOT.TXT"}, true, false, status), -1);
  EXPECT_EQ(status, FatStatus::read_only);
  const int f = w->open_read({"ROOT.TXT"}, status);
  ASSERT_GE(f, 0);
  char buffer[16];
  // The buffer has room for 16 bytes, but the read stops at the file's size of 10.
  EXPECT_EQ(w->read(f, buffer, sizeof buffer), 10);
  EXPECT_EQ(std::string(buffer, 10), "0123456789");
  // A handle from open_read refuses both writing and truncating, whatever the file's attributes.
  EXPECT_EQ(w->write(f, "x", 1), -1);
  EXPECT_FALSE(w->truncate(f));
  EXPECT_TRUE(w->close(f));
  EXPECT_EQ(w->open_read({"MISSING.TXT"}, status), -1);
  EXPECT_EQ(status, FatStatus::missing);
  // Neither the refused calls nor closing the read handle may touch the device, not even to set
  // the dirty marks.
  EXPECT_EQ(device.writes(), 0u);
}

// Only an empty directory is removed; its cluster is free again and a new
// directory made in the same place starts empty.
TEST(FatWriter, RemoveDirTakesOnlyAnEmptyDirectory) {
  MemoryDevice device(sound_volume().bytes);
  std::string error;
  auto w = FatWriter::open(device, fixed_now, error);
  ASSERT_TRUE(w) << error;
  const std::uint64_t free_before = w->free_bytes();
  // A directory that still holds entries gives `exists`, so FILE.TXT has to go before SUB can.
  EXPECT_EQ(w->remove_dir({"SUB"}), FatStatus::exists);
  EXPECT_EQ(w->remove_dir({"ROOT.TXT"}), FatStatus::not_directory);
  EXPECT_EQ(w->remove_dir({"NONE"}), FatStatus::missing);
  EXPECT_EQ(w->remove({"SUB", "FILE.TXT"}), FatStatus::ok);
  EXPECT_EQ(w->remove_dir({"SUB"}), FatStatus::ok);
  FatEntry entry;
  EXPECT_FALSE(w->volume().find({"SUB"}, entry));
  // Three clusters come back: SUB's 2 and FILE.TXT's 3 and 4, or 1536 bytes.
  EXPECT_EQ(w->free_bytes(), free_before + 3 * w->volume().geometry().bytes_per_cluster);
  ASSERT_EQ(w->make_dir({"NEW"}), FatStatus::ok);
  ASSERT_TRUE(w->volume().find({"NEW"}, entry));
  // Were a freed cluster reused without clearing it, old entries would show up here. The list
  // leaves out "." and "..", so a new directory counts as empty.
  EXPECT_TRUE(w->volume().list(entry).empty());
  ASSERT_TRUE(w->flush(error)) << error;
}

}  // namespace
}  // namespace dosinst
