// The image formats beside raw images: ImageDisk images made from raw ones by
// libdsk's dsktrans, TeleDisk images written by the tests' own writer (plain
// and compressed) and cross-checked by dsktrans, both read back equal to the
// raw image; unreadable sectors as read errors of the files over them; the
// damage of each format with its message; every standard floppy size found
// by content.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>
#include "support/tool_folder.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/fat/fat_file.h"
#include "platform/fat/fat_volume.h"
#include "platform/images/image_format.h"
#include "platform/images/imd_reader.h"
#include "platform/images/lzss_huffman.h"
#include "platform/images/td0_reader.h"
#include "support/case_files.h"
#include "support/td0_writer.h"

namespace dosinst {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// A string literal passed here ends at its first zero byte, so test data that contains zeros is
// written as a list of bytes instead.
Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

class ImageTools : public testing::ToolFolderTest {
 protected:
  // Names the outside programs these tests run, as the images are made and checked with tools that
  // share no code with the readers.
  void SetUp() override { prepare({"mkfs.fat", "mcopy", "dsktrans"}, "images"); }
  // A FAT image of `kib` KiB with two files: a text and pseudo-random bytes.
  Bytes make_raw(const std::string& name, unsigned kib, const std::string& options = "") {
    // Seeding with the size gives the same image for the same size on each run.
    std::mt19937 random(kib);
    std::string noise(20000, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before mcopy reads it. The next line relies on the same.
    std::ofstream(dir_ / "noise.bin", std::ios::binary) << noise;
    std::ofstream(dir_ / "readme.txt") << "hello from the disk\r\n";
    // The old image is removed first because mkfs.fat -C creates the file itself. noise.bin is
    // copied before the text and so takes the first clusters of the empty disk.
    sh("rm -f " + name + " && mkfs.fat -C -n DISK" + std::to_string(kib) + " " + options + " " + name + " " +
       std::to_string(kib) + " && mcopy -i " + name + " noise.bin readme.txt ::");
    return bytes_of(testing::read_all(dir_ / name));
  }
};

// Every file of the root read whole, as the FAT reader sees `image`.
std::string read_root(ImageSource& image) {
  // Boils an image down to one line, such as "A.TXT:<hash> B.BIN:unreadable ", so that two images
  // can be compared or one searched. The hashes are std::hash values and mean something just
  // within the same run.
  std::string error;
  auto volume = FatVolume::open(image, error);
  if (!volume) return "no volume: " + error;
  std::string out;
  for (const FatEntry& e : volume->list(volume->root())) {
    FatFile file(*volume, e);
    std::string data(e.size, '\0');
    // A short read counts as unreadable too, since the length has to match the size in the
    // directory.
    const long n = file.read(data.data(), data.size());
    out += e.name +
           (n == static_cast<long>(e.size) ? ":" + std::to_string(std::hash<std::string>{}(data))
                                           : std::string(":unreadable")) +
           " ";
  }
  return out;
}

TEST_F(ImageTools, ImageDiskImagesMadeByDsktransReadBackAsTheirRawImages) {
  // Each size is taken through dsktrans, and the decoded image must match both as bytes and as
  // files.
  for (const auto& [kib, options] :
       std::vector<std::pair<unsigned, std::string>>{{360, ""}, {720, ""}, {1440, ""}, {1200, ""}}) {
    SCOPED_TRACE(kib);
    const Bytes raw = make_raw("disk.img", kib, options);
    sh("rm -f disk.imd && dsktrans -itype raw -otype imd disk.img disk.imd");
    const Bytes imd = bytes_of(testing::read_all(dir_ / "disk.imd"));
    EXPECT_EQ(detect_image_format(imd.data(), imd.size()), ImageFormat::imd);
    SectorImage image;
    std::string error;
    ASSERT_TRUE(read_imd(imd.data(), imd.size(), image, error)) << error;
    EXPECT_EQ(image.unreadable_count(), 0u);
    EXPECT_TRUE(image.bytes() == raw);
    MemoryImage original(raw.data(), raw.size());
    EXPECT_EQ(read_root(image), read_root(original));
  }
}

TEST_F(ImageTools, TeleDiskImagesOfTheWriterReadBackAndAsLibdskReadsThem) {
  const Bytes raw = make_raw("disk.img", 360);
  for (const bool advanced : {false, true}) {
    SCOPED_TRACE(advanced ? "advanced" : "plain");
    // 40 cylinders, 2 heads and 9 sectors of 512 bytes make 368640 bytes, which is the 360 KiB
    // image.
    const Bytes td0 = testing::write_td0(testing::td0_tracks_of(raw, 40, 2, 9), advanced, "a set of ours");
    EXPECT_EQ(detect_image_format(td0.data(), td0.size()), ImageFormat::td0);
    if (advanced) {
      // Most of the disk is empty, so the image must shrink below 92160 bytes even though the
      // 20000 random bytes hardly compress. This shows that compression took place.
      EXPECT_LT(td0.size(), raw.size() / 4);
    }
    SectorImage image;
    std::string error;
    ASSERT_TRUE(read_td0(td0.data(), td0.size(), image, error)) << error;
    EXPECT_TRUE(image.bytes() == raw);
    std::ofstream(dir_ / "disk.td0", std::ios::binary)
        .write(reinterpret_cast<const char*>(td0.data()), static_cast<std::streamsize>(td0.size()));
    // dsktrans reads the same image independently. Without it, a mistake shared by the test's
    // writer and the reader would go unnoticed.
    sh("rm -f back.img && dsktrans -itype tele -otype raw disk.td0 back.img");
    EXPECT_TRUE(bytes_of(testing::read_all(dir_ / "back.img")) == raw);
  }
}

TEST_F(ImageTools, EveryStandardFloppySizeIsARawImageByItsContent) {
  // mkfs.fat picks the geometry of the standard sizes itself; DMF and
  // 2.88M are given theirs.
  const std::vector<std::pair<unsigned, std::string>> sizes = {{160, ""},
                                                               {180, ""},
                                                               {320, ""},
                                                               {360, ""},
                                                               {720, ""},
                                                               {1200, ""},
                                                               {1440, ""},
                                                               {2880, ""},
                                                               {1680, "-g 2/21 -r 16 -s 4"},
                                                               {1722, "-g 2/21 -r 224 -s 1"}};
  for (const auto& [kib, options] : sizes) {
    SCOPED_TRACE(kib);
    const Bytes raw = make_raw("f.img", kib, options);
    ASSERT_NE(floppy_format_of_size(raw.size()), nullptr);
    // Just the head of the file is given, with the full size as the third argument, because the
    // size is part of telling a raw image.
    EXPECT_EQ(detect_image_format(raw.data(), std::min<std::size_t>(raw.size(), IMAGE_FORMAT_HEAD_BYTES),
                                  raw.size()),
              ImageFormat::raw);
    std::string error;
    auto source = open_disk_image(raw.data(), raw.size(), error);
    ASSERT_NE(source, nullptr) << error;
    EXPECT_NE(read_root(*source).find("README.TXT:"), std::string::npos);
    EXPECT_EQ(read_root(*source).find("unreadable"), std::string::npos);
    sh("rm -f f.img");
  }
}

// An ImageDisk image of a raw one, built here record by record: `kind`
// gives each sector's record type (1 normal, or compressed when the sector
// is one repeated byte), the maps are written when asked.
Bytes imd_of(const Bytes& raw, unsigned cylinders, unsigned heads, unsigned sectors,
             const std::map<std::size_t, std::uint8_t>& kind, bool maps) {
  // The ImageDisk header is free text that ends at the 0x1A byte; the track records follow
  // directly.
  Bytes out = bytes_of("IMD 1.18: 25/12/2026 10:00:00\r\ntest image\x1A");
  // Number of the current track's first sector, counted from the start of the raw image. The keys
  // of `kind` are counted in the same way.
  std::size_t index = 0;
  for (unsigned c = 0; c < cylinders; ++c)
    for (unsigned h = 0; h < heads; ++h) {
      // One track's header: mode, cylinder, head, sector count and size code, where 2 stands for
      // 128 << 2 = 512 bytes. The two top bits of the head byte announce the cylinder and head
      // maps that follow the numbering.
      out.insert(out.end(),
                 {5, static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(h | (maps ? 0xC0 : 0)),
                  static_cast<std::uint8_t>(sectors), 2});
      // Interleaved numbering: the reader must order by number.
      std::vector<unsigned> order;
      // For 9 sectors the order is 0, 2, 4, 6, 8, 1, 3, 5, 7, stored as the numbers 1, 3, 5, 7, 9,
      // 2, 4, 6, 8. The data below follows the same order.
      for (unsigned s = 0; s < sectors; s += 2) order.push_back(s);
      for (unsigned s = 1; s < sectors; s += 2) order.push_back(s);
      for (unsigned s : order) out.push_back(static_cast<std::uint8_t>(s + 1));
      if (maps) {
        for (unsigned s = 0; s < sectors; ++s) out.push_back(static_cast<std::uint8_t>(c));
        for (unsigned s = 0; s < sectors; ++s) out.push_back(static_cast<std::uint8_t>(h));
      }
      for (unsigned s : order) {
        const std::size_t at = index + s;
        const std::uint8_t* data = raw.data() + at * 512;
        auto k = kind.find(at);
        std::uint8_t type = k == kind.end() ? 1 : k->second;
        const bool same = std::all_of(data, data + 512, [&](std::uint8_t b) { return b == data[0]; });
        // The compressed form of a record type is the next even number: 1 becomes 2 and 5 becomes
        // 6. Type 0 has no data and stays as it is.
        if (type != 0 && same && type % 2 == 1) ++type;
        out.push_back(type);
        // An unavailable sector is its type byte alone; any data written here would be taken for
        // the next record.
        if (type == 0) continue;
        // Even types store the repeated byte once, odd ones the whole sector.
        if (type % 2 == 0) out.push_back(data[0]);
        else out.insert(out.end(), data, data + 512);
      }
      index += sectors;
    }
  return out;
}

TEST_F(ImageTools, UnreadableSectorsAreReadErrorsOfTheFilesOverThem) {
  const Bytes raw = make_raw("disk.img", 360);
  MemoryImage original(raw.data(), raw.size());
  std::string error;
  auto volume = FatVolume::open(original, error);
  ASSERT_NE(volume, nullptr);
  FatEntry noise;
  ASSERT_TRUE(volume->find({"NOISE.BIN"}, noise));
  // The sector where the file's data begins. The file fills 40 sectors, so first + 3, used below,
  // lies inside it and away from the directory and the other file.
  const std::size_t first = volume->cluster_offset(noise.first_cluster) / 512;
  // Deleted data (3) reads as stored; unavailable (0) and data errors (5, 7)
  // make the file over them unreadable, and nothing else.
  for (const auto& [type, readable] :
       std::vector<std::pair<std::uint8_t, bool>>{{3, true}, {0, false}, {5, false}, {7, false}}) {
    SCOPED_TRACE(int{type});
    for (const bool maps : {false, true}) {
      const Bytes imd = imd_of(raw, 40, 2, 9, {{first + 3, type}}, maps);
      SectorImage image;
      ASSERT_TRUE(read_imd(imd.data(), imd.size(), image, error)) << error;
      // Deleted data counts as readable, so it does not raise this count.
      EXPECT_EQ(image.unreadable_count(), readable ? 0u : 1u);
      const std::string files = read_root(image);
      EXPECT_EQ(files.find("NOISE.BIN:unreadable") != std::string::npos, !readable) << files;
      EXPECT_EQ(files.find("README.TXT:unreadable"), std::string::npos) << files;
      if (readable) {
        EXPECT_TRUE(image.bytes() == raw);
      }
    }
  }
  // An unreadable boot sector leaves no volume.
  const Bytes imd = imd_of(raw, 40, 2, 9, {{0, 5}}, false);
  SectorImage image;
  ASSERT_TRUE(read_imd(imd.data(), imd.size(), image, error));
  // rfind from position 0 tests whether the text starts with the words, whatever reason follows
  // them.
  EXPECT_EQ(read_root(image).rfind("no volume", 0), 0u);
}

TEST(ImageDisk, DamageIsAnErrorSayingWhere) {
  const Bytes sector(512, 0xAB);
  Bytes good = bytes_of("IMD 1.18: x\x1A");
  // The smallest useful image: mode 5, cylinder 0, head 0, one sector of size code 2, the number
  // map with just sector 1, then a compressed record (2) whose byte 0xAB fills all 512 bytes.
  good.insert(good.end(), {5, 0, 0, 1, 2, 1, 2, 0xAB});
  SectorImage image;
  std::string error;
  ASSERT_TRUE(read_imd(good.data(), good.size(), image, error)) << error;
  EXPECT_EQ(image.size(), 512u);
  struct Case {
    const char* name;
    Bytes bytes;
    const char* message;
  };
  // Changes one byte of a good image, so each case has a single fault and the message must name
  // that one.
  auto with = [&](std::size_t at, std::uint8_t value) {
    Bytes b = good;
    b[at] = value;
    return b;
  };
  // The header "IMD 1.18: x" has 11 characters and the 0x1A makes 12. From here the mode is at 0,
  // the head at 2, the sector count at 3, the size code at 4 and the record type at 6.
  const std::size_t h = 12;  // the first track record
  const std::vector<Case> cases = {
      {"no end of the header", bytes_of("IMD 1.18: x"), "the ImageDisk header does not end (no 0x1A)"},
      {"no tracks", bytes_of("IMD 1.18: x\x1A"), "the image holds no sectors"},
      {"record cut", Bytes(good.begin(), good.begin() + h + 3), "track record 1 is cut short"},
      {"mode", with(h, 6), "track record 1 (cylinder 0, head 0): mode 6, head 0 or size code 2 out of range"},
      {"head", with(h + 2, 2),
       "track record 1 (cylinder 0, head 2): mode 5, head 2 or size code 2 out of range"},
      {"size code", with(h + 4, 7),
       "track record 1 (cylinder 0, head 0): mode 5, head 0 or size code 7 out of range"},
      {"maps cut", with(h + 3, 9), "track record 1 (cylinder 0, head 0): its sector maps are cut short"},
      {"record type", with(h + 6, 9), "track record 1 (cylinder 0, head 0): sector 1 has record type 9"},
      {"data cut", with(h + 6, 1), "track record 1 (cylinder 0, head 0): sector 1 is cut short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The string is shared by all cases; clearing it keeps an earlier message from standing in for
    // a missing one.
    error.clear();
    EXPECT_FALSE(read_imd(c.bytes.data(), c.bytes.size(), image, error));
    EXPECT_EQ(error, c.message);
  }
  // Compressed records of the biggest sectors cannot blow the image up.
  Bytes big = bytes_of("IMD x\x1A");
  // 200 tracks of 40 sectors of 8192 bytes would decode to 65536000 bytes, from about 25 KB of
  // input. The reader must refuse by the decoded size, as the input itself is small.
  for (int c = 0; c < 200; ++c) {
    big.insert(big.end(), {5, static_cast<std::uint8_t>(c), 0, 40, 6});
    for (int s = 1; s <= 40; ++s) big.push_back(static_cast<std::uint8_t>(s));
    for (int s = 0; s < 40; ++s) big.insert(big.end(), {2, 0});
  }
  EXPECT_FALSE(read_imd(big.data(), big.size(), image, error));
  EXPECT_EQ(error, "the image decodes to more than any floppy holds");
}

TEST(TeleDisk, UnstoredAndFailedSectorsAreUnreadable) {
  Bytes raw(4 * 512);
  for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<std::uint8_t>(i * 7 / 512 + (i % 3));
  // One track of four sectors, each then given a different flag, so the checks below cover one
  // flag apiece.
  auto tracks = testing::td0_tracks_of(raw, 1, 1, 4);
  tracks[0].sectors[0].flags = 0x04;  // deleted data: read as stored
  tracks[0].sectors[1].flags = 0x02;  // read with a CRC error
  tracks[0].sectors[2].flags = 0x10;  // skipped as unused
  tracks[0].sectors[3].flags = 0x20;  // an ID without data
  for (const bool advanced : {false, true}) {
    const Bytes td0 = testing::write_td0(tracks, advanced);
    SectorImage image;
    std::string error;
    ASSERT_TRUE(read_td0(td0.data(), td0.size(), image, error)) << error;
    ASSERT_EQ(image.sector_count(), 4u);
    EXPECT_TRUE(image.readable(0));
    EXPECT_FALSE(image.readable(1));
    EXPECT_FALSE(image.readable(2));
    EXPECT_FALSE(image.readable(3));
    std::uint8_t b[512];
    EXPECT_TRUE(image.read_at(0, b, 512));
    // Bytes 500 to 519 begin in sector 0, which is readable, and end in sector 1, which is not. A
    // read that touches an unreadable sector fails as a whole.
    EXPECT_FALSE(image.read_at(500, b, 20));
  }
}

TEST(TeleDisk, DamageIsAnErrorSayingWhere) {
  Bytes raw(2 * 512);
  for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<std::uint8_t>(i * 13);
  auto tracks = testing::td0_tracks_of(raw, 1, 1, 2);
  // Stores the first sector unpacked, which fixes the offsets that the cases below add up: its
  // length at 22, its encoding at 24 and its data from 25.
  tracks[0].sectors[0].encoding = 0;
  const Bytes good = testing::write_td0(tracks, false);
  // The header (12), the track header (4), a sector header (6), its length (2).
  auto with = [&](std::size_t at, std::uint8_t value) {
    Bytes b = good;
    b[at] = value;
    return b;
  };
  // Recomputes the CRC over the first 10 header bytes and stores it low byte first. Without this,
  // a changed header would fail its CRC before the check under test is reached.
  auto header_crc = [](Bytes b) {
    const std::uint16_t crc = teledisk_crc(b.data(), 10);
    b[10] = static_cast<std::uint8_t>(crc);
    b[11] = static_cast<std::uint8_t>(crc >> 8);
    return b;
  };
  struct Case {
    const char* name;
    Bytes bytes;
    const char* message;
  };
  Bytes comment = testing::write_td0(tracks, false, "a comment");
  // Flips one bit in the comment's text, behind the 12-byte image header and the 10 bytes that
  // open the comment block, so the stored CRC no longer fits.
  comment[12 + 10 + 3] ^= 1;
  const std::vector<Case> cases = {
      {"header CRC", with(9, 1), "the TeleDisk header fails its CRC"},
      {"old compression", header_crc([&] {
         Bytes b = with(0, 't');
         b[1] = 'd';
         b[4] = 0x10;
         return b;
       }()),
       "TeleDisk 1.6 compression is not supported"},
      {"comment", comment, "the comment block fails its CRC"},
      {"track CRC", with(15, 0), "track 1 (cylinder 0, head 0): its header fails its CRC"},
      {"cut", Bytes(good.begin(), good.end() - 100),
       "track 1 (cylinder 0, head 0), sector 2: its data is cut short"},
      {"no end", Bytes(good.begin(), good.end() - 1), "track 2 is cut short (no end of tracks)"},
      {"data CRC", with(12 + 4 + 6 + 2 + 1 + 10, 0x55),
       "track 1 (cylinder 0, head 0), sector 1: its data fails its CRC"},
      {"size code", with(12 + 4 + 3, 7), "track 1 (cylinder 0, head 0), sector 1: size code 7 out of range"},
      {"encoding", with(12 + 4 + 6 + 2, 3), "track 1 (cylinder 0, head 0), sector 1: encoding 3"},
      {"raw length", with(12 + 4 + 6, 0), "track 1 (cylinder 0, head 0), sector 1: a raw block of 511 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SectorImage image;
    std::string error;
    EXPECT_FALSE(read_td0(c.bytes.data(), c.bytes.size(), image, error));
    EXPECT_EQ(error, c.message);
  }
  // A compressed stream that does not decode to the image it claims.
  Bytes packed = testing::write_td0(tracks, true);
  // Starts at 20 to leave the 12-byte header whole; the damage is then found by the decoder and
  // not by the header's CRC.
  for (std::size_t i = 20; i < packed.size(); i += 7) packed[i] ^= 0x5A;
  SectorImage image;
  std::string error;
  EXPECT_FALSE(read_td0(packed.data(), packed.size(), image, error));
  // Only the closing words are compared, because what the reader stumbles over first depends on
  // how the damaged stream decodes.
  EXPECT_NE(error.find("(the compressed data does not decode)"), std::string::npos) << error;
}

TEST(TeleDisk, CompressionRoundTripsAndStopsAtItsLimit) {
  std::mt19937 random(7);
  Bytes data;
  // Of every 5000 bytes the first 2000 are random and the rest change once in 64, so the packer
  // meets both bytes that do not repeat and long runs.
  for (int i = 0; i < 300000; ++i)
    data.push_back(static_cast<std::uint8_t>(i % 5000 < 2000 ? random() : i / 64));
  const Bytes packed = testing::lzhuf_encode(data);
  Bytes back;
  // The limit leaves 100 bytes to spare, since the end of the stream may decode to a few bytes
  // more than went in.
  EXPECT_TRUE(lzhuf_decode(packed.data(), packed.size(), data.size() + 100, back));
  // Has to stop the test here: on a shorter result the resize below would add zeros instead of
  // cutting.
  ASSERT_GE(back.size(), data.size());
  back.resize(data.size());  // the last byte's spare bits may decode as more
  EXPECT_TRUE(back == data);
  // Reaching the limit is reported as a failure, but the 1000 bytes decoded up to there are kept.
  EXPECT_FALSE(lzhuf_decode(packed.data(), packed.size(), 1000, back));
  EXPECT_EQ(back.size(), 1000u);
}

TEST(ImageFormats, AreToldByContent) {
  Bytes zip = bytes_of("PK\x03\x04 rest");
  // An ISO 9660 image has its first volume descriptor in the 2048-byte sector 16, at 0x8000, with
  // the "CD001" mark one byte in. The buffer ends with that sector.
  Bytes iso(0x8800, 0);
  std::memcpy(iso.data() + 0x8001, "CD001", 5);
  Bytes text = bytes_of("just some text that is no image");
  EXPECT_EQ(detect_image_format(zip.data(), zip.size()), ImageFormat::archive);
  Bytes lzh = {0x20, 0x00, '-', 'l', 'h', '5', '-', 0, 0};
  Bytes tar(600, 0);
  // The tar mark sits at offset 257 of the first header, so the buffer has to reach past it.
  std::memcpy(tar.data() + 257, "ustar", 5);
  EXPECT_EQ(detect_image_format(lzh.data(), lzh.size()), ImageFormat::archive);
  EXPECT_EQ(detect_image_format(tar.data(), tar.size()), ImageFormat::archive);
  EXPECT_EQ(detect_image_format(iso.data(), iso.size()), ImageFormat::iso9660);
  EXPECT_EQ(detect_image_format(text.data(), text.size()), ImageFormat::unknown);
  std::string error;
  EXPECT_EQ(open_disk_image(text.data(), text.size(), error), nullptr);
  EXPECT_EQ(error, "not a disk image: the file is of no known format");
  // A DOS 1 disk has no parameter block: its size and media byte tell it.
  Bytes dos1(163840, 0);
  // The first FAT starts in the second sector with the media byte and two bytes of 0xFF.
  dos1[512] = 0xFE;
  dos1[513] = dos1[514] = 0xFF;
  EXPECT_EQ(detect_image_format(dos1.data(), dos1.size()), ImageFormat::raw);
  // One byte over 163840 is no floppy size, and the media byte alone must not be enough.
  dos1.push_back(0);
  EXPECT_EQ(detect_image_format(dos1.data(), dos1.size()), ImageFormat::unknown);
}

}  // namespace
}  // namespace dosinst
