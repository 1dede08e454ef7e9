// The FAT reader on volumes built byte by byte in memory: the FAT12 entry
// packing, the end-of-chain marks, names and labels, and damage of every kind
// that must end in a refusal or a failed read and never in a crash or a hang.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/drives/drive_image.h"
#include "platform/fat/block_cache.h"
#include "platform/fat/fat_file.h"
#include "platform/fat/fat_volume.h"
#include "support/memory_drive.h"
#include "unit/fat_test_volume.h"

namespace dosinst {
namespace {
using fat_test::Volume;

std::unique_ptr<FatVolume> open(const std::vector<std::uint8_t>& bytes, MemoryImage& image,
                                std::string& error) {
  image = MemoryImage(bytes.data(), bytes.size());
  return FatVolume::open(image, error);
}

// The whole file read in blocks of `block` bytes, or "FAILED" when a read fails.
std::string read_all(FatVolume& volume, const std::vector<std::string>& path, std::size_t block = 16384) {
  FatEntry entry;
  if (!volume.find(path, entry)) return "MISSING";
  FatFile file(volume, entry);
  std::string out;
  std::vector<char> buffer(block);
  for (;;) {
    const long n = file.read(buffer.data(), buffer.size());
    if (n < 0) return "FAILED";
    if (n == 0) return out;
    out.append(buffer.data(), static_cast<std::size_t>(n));
  }
}

TEST(FatReader, Fat12EvenAndOddEntriesShareThreeBytes) {
  Volume v;
  // Entries 2..5 written as the bytes of the format: 2 -> 0x003, 3 -> 0x005,
  // 4 -> end, 5 -> 0x004. Bytes 3..5 hold entries 2 and 3, bytes 6..8 entries 4 and 5.
  const std::uint8_t fat[] = {0xF8, 0xFF, 0xFF, 0x03, 0x50, 0x00, 0xFF, 0x4F, 0x00};
  std::memcpy(&v.bytes[512], fat, sizeof fat);
  v.root_entry("FILE    BIN", 0x20, 2, 4 * 512);
  for (std::uint32_t c = 2; c <= 5; ++c) v.fill(c, static_cast<std::uint8_t>('a' + c));
  MemoryImage image(nullptr, 0);
  std::string error;
  auto volume = open(v.bytes, image, error);
  ASSERT_TRUE(volume) << error;
  EXPECT_EQ(volume->geometry().width, FatWidth::fat12);
  std::uint32_t value;
  ASSERT_TRUE(volume->fat_entry(2, value));
  EXPECT_EQ(value, 0x003u);
  ASSERT_TRUE(volume->fat_entry(3, value));
  EXPECT_EQ(value, 0x005u);
  ASSERT_TRUE(volume->fat_entry(5, value));
  EXPECT_EQ(value, 0x004u);
  EXPECT_EQ(read_all(*volume, {"FILE.BIN"}, 700),
            std::string(512, 'c') + std::string(512, 'd') + std::string(512, 'f') + std::string(512, 'e'));
}

TEST(FatReader, Fat12EntryAcrossASectorBoundary) {
  // Entry 341 takes bytes 511 and 512 of the FAT: its sectors 1 and 2.
  Volume v;
  v.bytes.resize(2 * 64 * 512 * 4);  // room for a FAT of 3 sectors
  v.put16(19, 512);
  v.fat_sectors = 3;
  v.put16(22, 3);
  v.set_fat(341, 0xABC);
  v.set_fat(340, 0x123);
  MemoryImage image(nullptr, 0);
  std::string error;
  auto volume = open(v.bytes, image, error);
  ASSERT_TRUE(volume) << error;
  std::uint32_t value;
  ASSERT_TRUE(volume->fat_entry(341, value));
  EXPECT_EQ(value, 0xABCu);
  ASSERT_TRUE(volume->fat_entry(340, value));
  EXPECT_EQ(value, 0x123u);
}

// A one-cluster file whose FAT entry is `mark`: every end mark ends it, any
// other value after its last cluster is damage only when it is out of range.
TEST(FatReader, EndMarksOfBothWidths) {
  struct Case {
    bool fat16;
    std::uint32_t mark;
    bool readable;
  };
  const Case cases[] = {
      {false, 0xFF8, true},  {false, 0xFFC, true},  {false, 0xFFF, true},  {false, 0xFF7, false},
      {false, 0xFF0, false}, {false, 0x000, false}, {false, 0x001, false}, {true, 0xFFF8, true},
      {true, 0xFFFF, true},  {true, 0xFFF7, false}, {true, 0x0FF8, false}, {true, 0x0000, false},
  };
  for (const Case& c : cases) {
    Volume v(c.fat16);
    v.root_entry("ONE     TXT", 0x20, 2, 100);
    v.fill(2, 'x');
    v.set_fat(2, c.mark);
    MemoryImage image(nullptr, 0);
    std::string error;
    auto volume = open(v.bytes, image, error);
    ASSERT_TRUE(volume) << error;
    EXPECT_EQ(volume->geometry().width, c.fat16 ? FatWidth::fat16 : FatWidth::fat12);
    EXPECT_EQ(read_all(*volume, {"ONE.TXT"}), c.readable ? std::string(100, 'x') : "FAILED")
        << std::hex << c.mark;
  }
}

TEST(FatReader, DamagedChainsFailTheRead) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> clusters;
    std::uint32_t last;  // 0: the end mark
    std::uint32_t size;
    ChainEnd end;
  };
  const Case cases[] = {
      {"loop inside the size", {2, 3}, 2, 5 * 512, ChainEnd::loop},
      {"loop beyond the size", {2, 3, 4}, 3, 512, ChainEnd::loop},
      {"cluster beyond the volume", {2, 3}, 63, 3 * 512, ChainEnd::out_of_range},
      {"free cluster in the chain", {2, 3}, 9, 3 * 512, ChainEnd::free_cluster},
      {"chain shorter than the size", {2, 3}, 0, 2 * 512 + 1, ChainEnd::out_of_range},
  };
  for (const Case& c : cases) {
    Volume v;
    v.chain(c.clusters, c.last);
    v.root_entry("BAD     TXT", 0x20, 2, c.size);
    MemoryImage image(nullptr, 0);
    std::string error;
    auto volume = open(v.bytes, image, error);
    ASSERT_TRUE(volume) << error;
    FatEntry entry;
    ASSERT_TRUE(volume->find({"BAD.TXT"}, entry));
    FatFile file(*volume, entry);
    EXPECT_EQ(file.chain_end(), c.end) << c.what;
    char buffer[64];
    EXPECT_EQ(file.read(buffer, sizeof buffer), -1) << c.what;
  }
  // A first cluster out of range, and a file with a size but no cluster.
  Volume v;
  v.root_entry("FAR     TXT", 0x20, 4000, 10);
  v.root_entry("NONE    TXT", 0x20, 0, 10);
  v.root_entry("EMPTY   TXT", 0x20, 0, 0);
  MemoryImage image(nullptr, 0);
  std::string error;
  auto volume = open(v.bytes, image, error);
  ASSERT_TRUE(volume) << error;
  EXPECT_EQ(read_all(*volume, {"FAR.TXT"}), "FAILED");
  EXPECT_EQ(read_all(*volume, {"NONE.TXT"}), "FAILED");
  EXPECT_EQ(read_all(*volume, {"EMPTY.TXT"}), "");
}

TEST(FatReader, LongerChainThanTheSizeReadsTheSize) {
  Volume v;
  v.chain({2, 3, 4});
  v.fill(2, 'a');
  v.fill(3, 'b');
  v.root_entry("LONG    TXT", 0x20, 2, 600);
  MemoryImage image(nullptr, 0);
  std::string error;
  auto volume = open(v.bytes, image, error);
  ASSERT_TRUE(volume) << error;
  EXPECT_EQ(read_all(*volume, {"LONG.TXT"}), std::string(512, 'a') + std::string(88, 'b'));
}

TEST(FatReader, ReadsAtOffsetsAcrossFragments) {
  Volume v(true);
  v.chain({10, 11, 12, 7, 8, 30});
  const std::uint32_t order[] = {10, 11, 12, 7, 8, 30};
  for (int i = 0; i < 6; ++i) v.fill(order[i], static_cast<std::uint8_t>('A' + i));
  v.root_entry("DATA    BIN", 0x20, 10, 6 * 512 - 10);
  MemoryImage image(nullptr, 0);
  std::string error;
  auto volume = open(v.bytes, image, error);
  ASSERT_TRUE(volume) << error;
  FatEntry entry;
  ASSERT_TRUE(volume->find({"data.bin"}, entry));
  FatFile file(*volume, entry);
  char buffer[1100];
  ASSERT_EQ(file.read_at(1500, buffer, sizeof buffer), 1100);  // clusters 2, 3 and 4 of the file
  EXPECT_EQ(std::string(buffer, 36), std::string(36, 'C'));
  EXPECT_EQ(std::string(buffer + 36, 512), std::string(512, 'D'));
  EXPECT_EQ(std::string(buffer + 548, 552), std::string(512, 'E') + std::string(40, 'F'));
  ASSERT_EQ(file.read_at(100, buffer, 10), 10);  // back to the first cluster
  EXPECT_EQ(std::string(buffer, 10), std::string(10, 'A'));
  EXPECT_EQ(file.read_at(6 * 512 - 12, buffer, 100), 2);
  EXPECT_EQ(file.read_at(6 * 512, buffer, 100), 0);
  EXPECT_EQ(file.position(), 0u) << "read_at leaves the position";
}

// A drive in memory that stands for a host folder, so that an image drive
// moves its files into it by transfer.
struct HostLikeDrive : testing::MemoryDrive {
  int host_descriptor(int) override { return 0; }
};

TEST(FatReader, TransferOfAFragmentedFileGivesBackWhatWasNotWritten) {
  Volume v(true);
  v.chain({10, 11, 12, 7, 8, 30});
  const std::uint32_t order[] = {10, 11, 12, 7, 8, 30};
  for (int i = 0; i < 6; ++i) v.fill(order[i], static_cast<std::uint8_t>('A' + i));
  v.root_entry("DATA    BIN", 0x20, 10, 6 * 512 - 10);
  std::string expected;
  for (int i = 0; i < 6; ++i) expected += std::string(512, static_cast<char>('A' + i));
  expected.resize(6 * 512 - 10);
  std::string error;
  auto drive = ImageDrive::open_source(std::make_unique<MemoryImage>(v.bytes.data(), v.bytes.size()), "mem",
                                       nullptr, error);
  ASSERT_TRUE(drive) << error;
  HostLikeDrive host;
  host.room = 1000;  // the first write is short, the next writes nothing
  const int in = drive->open({"DATA.BIN"}, OpenMode::read);
  const int out = host.open({"OUT.BIN"}, OpenMode::write_create);
  ASSERT_GE(in, 0);
  ASSERT_GE(out, 0);
  EXPECT_EQ(drive->transfer(in, host, out, 4 << 20), 1000);
  EXPECT_EQ(drive->transfer(in, host, out, 4 << 20), TRANSFER_NONE);
  // Whoever goes on reads from where the written bytes end.
  host.room.reset();
  std::string rest(4096, '\0');
  const long n = drive->read(in, rest.data(), rest.size());
  ASSERT_EQ(n, static_cast<long>(expected.size()) - 1000);
  EXPECT_EQ(host.nodes["OUT.BIN"].data + rest.substr(0, static_cast<std::size_t>(n)), expected);
  EXPECT_EQ(drive->transfer(in, host, out, 4 << 20), 0);  // at the end

  // Whole, in pieces of an odd size across the runs of clusters.
  const int again = drive->open({"DATA.BIN"}, OpenMode::read);
  const int whole = host.open({"WHOLE.BIN"}, OpenMode::write_create);
  long moved;
  while ((moved = drive->transfer(again, host, whole, 700)) > 0) {
  }
  EXPECT_EQ(moved, 0);
  EXPECT_EQ(host.nodes["WHOLE.BIN"].data, expected);
}

TEST(FatReader, NamesLabelsAndSkippedEntries) {
  Volume v;
  v.root_entry("\xe5OLD    TXT", 0x20, 2, 1);  // deleted
  v.root_entry("FIRST   LAB", 0x28);           // a label with the archive bit
  v.root_entry("Bl\0o\0n\0g\0\0\0", 0x0F);     // a long-name part
  v.root_entry("DISK 1     ", 0x08);
  v.root_entry(
      "\xe5"
      "ONE      ",
      0x08);  // a deleted label
  v.root_entry("INSTALLDISK", 0x08);
  v.root_entry("README  TXT", 0x21, 2, 5);
  v.root_entry(
      "\x05"
      "LOCALE TXT",
      0x20, 0, 0);  // a name that begins with 0xE5
  v.root_entry("SUB        ", 0x10, 3);
  v.root_entry("AFTER   TXT", 0x20);
  v.bytes[v.root_offset() + 32 * 9] = 0;  // ends the directory: AFTER.TXT is not seen
  v.set_fat(2, 0xFFF);
  std::memcpy(&v.bytes[v.cluster_offset(2)], "hello", 5);
  v.set_fat(3, 0xFFF);
  v.entry(v.cluster_offset(3), ".          ", 0x10, 3, 0);
  v.entry(v.cluster_offset(3) + 32, "..         ", 0x10, 0, 0);
  v.entry(v.cluster_offset(3) + 64, "INNER   DAT", 0x20, 2, 5);
  v.entry(v.cluster_offset(3) + 96, "LABEL      ", 0x08, 0, 0);  // not read outside the root
  MemoryImage image(nullptr, 0);
  std::string error;
  auto volume = open(v.bytes, image, error);
  ASSERT_TRUE(volume) << error;
  EXPECT_EQ(volume->labels(), (std::vector<std::string>{"FIRST.LAB", "DISK 1", "INSTALLD.ISK"}));

  std::vector<std::string> names;
  for (const FatEntry& e : volume->list(volume->root())) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"README.TXT", "\xe5LOCALE.TXT", "SUB"}));
  names.clear();
  FatEntry sub;
  ASSERT_TRUE(volume->find({"Sub"}, sub));
  EXPECT_TRUE(sub.is_directory());
  for (const FatEntry& e : volume->list(sub)) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"INNER.DAT"}));

  FatEntry e;
  EXPECT_TRUE(volume->find({"\xe5locale.txt"}, e));
  EXPECT_FALSE(volume->find({"OLD.TXT"}, e));
  EXPECT_FALSE(volume->find({"AFTER.TXT"}, e));
  EXPECT_FALSE(volume->find({"DISK 1"}, e)) << "a label is no file";
  EXPECT_FALSE(volume->find({"README.TXT", "X"}, e)) << "a file is no directory";
  EXPECT_FALSE(volume->find({"SUB", "LABEL"}, e));
  EXPECT_EQ(read_all(*volume, {"sub", ".", "..", "SUB", "inner.dat"}), "hello");
  EXPECT_EQ(read_all(*volume, {"..", "README.TXTX"}), "hello") << "the extension cut to 3 as DOS cuts it";
  EXPECT_EQ(read_all(*volume, {"readme.txt"}), "hello");
  ASSERT_TRUE(volume->find({"SUB", ".."}, e));
  EXPECT_TRUE(e.is_root());

  // Two handles on one entry are the same file; on entries that share clusters they are not.
  FatEntry readme, inner;
  ASSERT_TRUE(volume->find({"README.TXT"}, readme));
  ASSERT_TRUE(volume->find({"SUB", "INNER.DAT"}, inner));
  FatFile a(*volume, readme), b(*volume, readme), c(*volume, inner);
  EXPECT_TRUE(a.same_file(b));
  EXPECT_FALSE(a.same_file(c));
  EXPECT_FALSE(FatFile(*volume, sub).is_open()) << "a directory does not open as a file";
}

TEST(FatReader, LoopingDirectoryEndsAfterEachClusterOnce) {
  Volume v;
  v.root_entry("SUB        ", 0x10, 3);
  v.chain({3, 4}, 3);
  v.entry(v.cluster_offset(3), "A          ", 0x20, 0, 0);
  for (int i = 1; i < 16; ++i) v.entry(v.cluster_offset(3) + 32 * i, "\xe5          ", 0x20, 0, 0);
  v.entry(v.cluster_offset(4), "B          ", 0x20, 0, 0);
  for (int i = 1; i < 16; ++i) v.entry(v.cluster_offset(4) + 32 * i, "\xe5          ", 0x20, 0, 0);
  v.root_entry("FAR        ", 0x10, 999);
  // A chain that reaches a free cluster ends before it: the free cluster's
  // old entries are not read, as a file's chain there is not.
  v.root_entry("FREE       ", 0x10, 5);
  v.set_fat(5, 6);
  v.entry(v.cluster_offset(5), "C          ", 0x20, 0, 0);
  for (int i = 1; i < 16; ++i) v.entry(v.cluster_offset(5) + 32 * i, "\xe5          ", 0x20, 0, 0);
  v.entry(v.cluster_offset(6), "D          ", 0x20, 0, 0);
  MemoryImage image(nullptr, 0);
  std::string error;
  auto volume = open(v.bytes, image, error);
  ASSERT_TRUE(volume) << error;
  FatEntry sub;
  ASSERT_TRUE(volume->find({"SUB"}, sub));
  std::vector<std::string> names;
  for (const FatEntry& e : volume->list(sub)) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
  FatEntry e;
  EXPECT_FALSE(volume->find({"SUB", "C"}, e));
  ASSERT_TRUE(volume->find({"FAR"}, e));
  EXPECT_TRUE(volume->list(e).empty());
  ASSERT_TRUE(volume->find({"FREE"}, e));
  names.clear();
  for (const FatEntry& entry : volume->list(e)) names.push_back(entry.name);
  EXPECT_EQ(names, (std::vector<std::string>{"C"})) << "cluster 6 is free: D is not read";
}

// Boot sectors that describe no volume that fits the image.
TEST(FatReader, RefusesWhatIsNoFat12OrFat16Volume) {
  struct Case {
    const char* what;
    std::size_t at;  // byte of the boot sector to change, or the new image size
    std::uint32_t value;
    const char* reason;  // a part of the error text
  };
  const std::size_t RESIZE = 9999;
  const Case cases[] = {
      {"zero sectors per cluster", 13, 0, "0 sectors per cluster"},
      {"three sectors per cluster", 13, 3, "3 sectors per cluster"},
      {"sector size 256", 12, 1, "256 bytes per sector"},
      {"no reserved sector", 14, 0, "no reserved sectors"},
      {"no FAT", 16, 0, "no FAT"},
      {"media byte", 21, 0x12, "media byte"},
      {"no FAT size", 22, 0, "a FAT of 0 sectors"},
      {"FAT12 without root entries", 17, 0,
       "so it is FAT12, but its boot sector gives no root directory entries"},
      {"more sectors than the image", 20, 1, "the volume needs 163840 bytes but the image has 32768"},
      {"truncated image", RESIZE, 20000, "the volume needs 32768 bytes but the image has 20000"},
      {"too small for a boot sector", RESIZE, 100, "too small for a boot sector"},
      {"empty", RESIZE, 0, "the image is empty"},
  };
  for (const Case& c : cases) {
    Volume v;
    if (c.at == RESIZE) v.bytes.resize(c.value);
    else v.bytes[c.at] = static_cast<std::uint8_t>(c.value);
    MemoryImage image(nullptr, 0);
    std::string error;
    EXPECT_FALSE(open(v.bytes, image, error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
  // So many clusters that the volume is FAT32.
  Volume big(true);
  big.bytes.resize(70000 * 512);
  big.put16(19, 0);
  big.put32(32, 70000);
  big.put16(22, 300);
  MemoryImage image(nullptr, 0);
  std::string error;
  EXPECT_FALSE(open(big.bytes, image, error));
  EXPECT_NE(error.find("FAT32"), std::string::npos) << error;
}

TEST(FatReader, RandomBytesAreRefused) {
  std::mt19937 random(13);
  for (std::size_t size : {512u, 1474560u}) {
    std::vector<std::uint8_t> bytes(size);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    MemoryImage image(nullptr, 0);
    std::string error;
    EXPECT_FALSE(open(bytes, image, error));
    EXPECT_FALSE(error.empty());
  }
}

// Counts the reads that reach the image.
class CountingImage : public MemoryImage {
 public:
  using MemoryImage::MemoryImage;
  int reads = 0;
  bool read_at(std::uint64_t offset, void* buffer, std::size_t count) override {
    ++reads;
    return MemoryImage::read_at(offset, buffer, count);
  }
};

TEST(FatReader, FatSectorsAreReadOnceForAFragmentedFile) {
  Volume v(true);
  std::vector<std::uint32_t> clusters;
  for (std::uint32_t c = 2; c < 2 + 2000; c += 2) clusters.push_back(c);  // every other cluster
  v.chain(clusters);
  v.root_entry("FRAG    BIN", 0x20, 2, 1000 * 512);
  CountingImage image(v.bytes.data(), v.bytes.size());
  std::string error;
  auto volume = FatVolume::open(image, error);
  ASSERT_TRUE(volume) << error;
  FatEntry entry;
  ASSERT_TRUE(volume->find({"FRAG.BIN"}, entry));
  image.reads = 0;
  FatFile file(*volume, entry);
  std::vector<char> buffer(16384);
  long total = 0;
  for (long n; (n = file.read(buffer.data(), buffer.size())) > 0;) total += n;
  EXPECT_EQ(total, 1000 * 512);
  // 1000 cluster reads, and the 8 FAT sectors of the chain for the check at
  // the open and again for the reads.
  EXPECT_LE(image.reads, 1000 + 2 * 8 + 2);
}

TEST(FatReader, ContiguousClustersAreReadInOneGo) {
  Volume v;
  v.chain({2, 3, 4, 5, 6, 7, 8, 9});
  v.root_entry("RUN     BIN", 0x20, 2, 8 * 512);
  CountingImage image(v.bytes.data(), v.bytes.size());
  std::string error;
  auto volume = FatVolume::open(image, error);
  ASSERT_TRUE(volume) << error;
  FatEntry entry;
  ASSERT_TRUE(volume->find({"RUN.BIN"}, entry));
  FatFile file(*volume, entry);
  image.reads = 0;
  char buffer[8 * 512];
  EXPECT_EQ(file.read(buffer, sizeof buffer), 8 * 512);
  EXPECT_EQ(image.reads, 1);
}

// An image whose reads fail while `failing` is set, after copying part of the bytes.
class FlakyImage : public MemoryImage {
 public:
  using MemoryImage::MemoryImage;
  bool failing = false;
  bool read_at(std::uint64_t offset, void* buffer, std::size_t count) override {
    if (!failing) return MemoryImage::read_at(offset, buffer, count);
    std::memset(buffer, 0xEE, count / 2);
    return false;
  }
};

TEST(FatReader, FailedBlockReadLeavesNothingStale) {
  std::vector<std::uint8_t> bytes(16 * 512);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i / 512);
  FlakyImage image(bytes.data(), bytes.size());
  BlockCache cache(image, 512);
  std::uint8_t b = 0;
  // Fill every slot, then fail the read that replaces the oldest.
  for (std::uint64_t block = 0; block < BlockCache::SLOTS; ++block)
    ASSERT_TRUE(cache.read(block * 512, &b, 1));
  image.failing = true;
  EXPECT_FALSE(cache.read(12 * 512, &b, 1));
  image.failing = false;
  ASSERT_TRUE(cache.read(0, &b, 1));
  EXPECT_EQ(b, 0);
  ASSERT_TRUE(cache.read(12 * 512 + 5, &b, 1));
  EXPECT_EQ(b, 12);
  ASSERT_TRUE(cache.read(7 * 512 + 510, &b, 1));
  EXPECT_EQ(b, 7);
  EXPECT_FALSE(cache.read(16 * 512, &b, 1)) << "beyond the image";
}

}  // namespace
}  // namespace dosinst
