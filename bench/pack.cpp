// Makes the data of the unpack benchmark:
//
//   pack image WIDTH HEIGHT OUT      an 8-bit grey image, row after row, that
//                                    looks like a scanned page or a screen:
//                                    flat areas, gradients, noisy photo
//                                    areas, fine stripes and sparse dots
//   pack literal MIB DIR NAME        DIR/NAME.raw (MIB MiB of mostly random
//                                    bytes), DIR/NAME.pak (it packed as
//                                    PackBits records, nearly all of them
//                                    literal runs of 128 bytes) and
//                                    DIR/NAME.tif (the same records as the
//                                    strips of a TIFF image, for libtiff)
//   pack join FILE OUT < RANGES      OUT: the byte ranges of FILE named by
//                                    the lines "OFFSET COUNT" of standard
//                                    input, one after the other
//
// Every row of an image is packed on its own, as libtiff's encoder does, so
// no record crosses a row and libtiff decodes the records row by row.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace dosinst {
namespace {

constexpr std::uint32_t LITERAL_WIDTH = 4096;
constexpr std::uint32_t ROWS_PER_STRIP = 64;

// xorshift64: the same data on every run.
struct Random {
  std::uint64_t state = 0x9e3779b97f4a7c15ULL;
  std::uint64_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
  std::uint8_t byte() { return static_cast<std::uint8_t>(next() >> 56); }
};

std::uint64_t hash(std::uint64_t a, std::uint64_t b) {
  std::uint64_t h = a * 0x9e3779b97f4a7c15ULL ^ (b + 0x632be59bd9b4e019ULL);
  h ^= h >> 29;
  h *= 0xbf58476d1ce4e5b9ULL;
  return h ^ (h >> 32);
}

std::uint8_t clamp_byte(int value) {
  return static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// One pixel of the image: the page is made of 128 x 128 tiles, each of one kind.
std::uint8_t image_pixel(std::uint32_t x, std::uint32_t y, Random& random) {
  std::uint64_t tile = hash(x / 128, y / 128);
  int base = static_cast<int>(tile >> 40 & 0xff);
  switch (tile % 20) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:  // flat background
      return static_cast<std::uint8_t>(base);
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:  // a gradient: runs of 8 equal pixels
      return static_cast<std::uint8_t>(base + static_cast<int>(x % 128 / 8) + static_cast<int>(y % 128 / 16));
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:  // a photo: smooth shades and noise
      return clamp_byte(base / 2 + static_cast<int>((x + y) % 256 / 4) +
                        static_cast<int>(random.next() % 12));
    case 16:
    case 17:  // fine stripes of one to three pixels
      return (x / (1 + tile % 3)) % 2 == 0 ? static_cast<std::uint8_t>(base) : 255;
    default:  // text: sparse dark dots on white
      return hash(x, y) % 23 == 0 ? 0 : 255;
  }
}

int make_image(std::uint32_t width, std::uint32_t height, const char* out_path) {
  std::ofstream out(out_path, std::ios::binary);
  Random random;
  std::vector<char> row(width);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) row[x] = static_cast<char>(image_pixel(x, y, random));
    out.write(row.data(), static_cast<std::streamsize>(row.size()));
  }
  return out.good() ? 0 : 1;
}

// Packs one row of random bytes: literal runs of 128 bytes, with now and then
// a repeat run, a shorter literal run or the no-op byte 128.
void pack_literal_row(std::uint32_t width, Random& random, std::vector<std::uint8_t>& raw,
                      std::vector<std::uint8_t>& packed) {
  std::uint32_t left = width;
  while (left > 0) {
    std::uint64_t choice = random.next();
    std::uint32_t length = 0;
    if (choice % 32 == 0) {
      packed.push_back(128);
      continue;
    }
    if (choice % 32 == 1) {  // a repeat run of 2 to 128
      length = std::min<std::uint32_t>(left, 2 + static_cast<std::uint32_t>(choice >> 8) % 127);
      if (length >= 2) {
        std::uint8_t value = random.byte();
        packed.push_back(static_cast<std::uint8_t>(257 - length));
        packed.push_back(value);
        raw.insert(raw.end(), length, value);
        left -= length;
        continue;
      }
    }
    length = choice % 32 == 2 ? 1 + static_cast<std::uint32_t>(choice >> 8) % 128 : 128;
    length = std::min(length, left);
    packed.push_back(static_cast<std::uint8_t>(length - 1));
    for (std::uint32_t i = 0; i < length; ++i) {
      std::uint8_t value = random.byte();
      packed.push_back(value);
      raw.push_back(value);
    }
    left -= length;
  }
}

void put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  put16(out, value & 0xffff);
  put16(out, value >> 16);
}

// A little-endian baseline TIFF, 8-bit grey, PackBits: the strips first, then
// the directory, then the strip offsets and byte counts.
std::vector<std::uint8_t> tiff_file(std::uint32_t width, std::uint32_t height,
                                    const std::vector<std::vector<std::uint8_t>>& strips) {
  std::vector<std::uint8_t> out = {'I', 'I', 42, 0, 0, 0, 0, 0};
  std::vector<std::uint32_t> offsets;
  for (const auto& strip : strips) {
    offsets.push_back(static_cast<std::uint32_t>(out.size()));
    out.insert(out.end(), strip.begin(), strip.end());
  }
  if (out.size() % 2 == 1) out.push_back(0);
  auto ifd = static_cast<std::uint32_t>(out.size());
  for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<std::uint8_t>(ifd >> (8 * i));
  constexpr std::uint32_t ENTRIES = 10;
  std::uint32_t arrays = ifd + 2 + ENTRIES * 12 + 4;
  auto count = static_cast<std::uint32_t>(strips.size());
  bool inline_arrays = count == 1;
  struct Entry {
    std::uint32_t tag, type, value;
  };
  const std::uint32_t SHORT = 3, LONG = 4;
  Entry entries[ENTRIES] = {
      {256, LONG, width},
      {257, LONG, height},
      {258, SHORT, 8},
      {259, SHORT, 32773},  // PackBits
      {262, SHORT, 1},      // black is zero
      {273, LONG, inline_arrays ? offsets[0] : arrays},
      {277, SHORT, 1},
      {278, LONG, ROWS_PER_STRIP},
      {279, LONG, inline_arrays ? static_cast<std::uint32_t>(strips[0].size()) : arrays + 4 * count},
      {284, SHORT, 1},  // one plane
  };
  put16(out, ENTRIES);
  for (const Entry& entry : entries) {
    put16(out, entry.tag);
    put16(out, entry.type);
    put32(out, entry.tag == 273 || entry.tag == 279 ? count : 1);
    if (entry.type == SHORT) {
      put16(out, entry.value);
      put16(out, 0);
    } else {
      put32(out, entry.value);
    }
  }
  put32(out, 0);
  if (!inline_arrays) {
    for (std::uint32_t offset : offsets) put32(out, offset);
    for (const auto& strip : strips) put32(out, static_cast<std::uint32_t>(strip.size()));
  }
  return out;
}

bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return out.good();
}

int make_literal(std::uint32_t mib, const std::string& dir, const std::string& name) {
  std::uint32_t height = mib * (1048576 / LITERAL_WIDTH);
  Random random;
  std::vector<std::uint8_t> raw;
  std::vector<std::uint8_t> packed;
  std::vector<std::vector<std::uint8_t>> strips;
  for (std::uint32_t y = 0; y < height; y += ROWS_PER_STRIP) {
    std::vector<std::uint8_t> strip;
    for (std::uint32_t row = y; row < height && row < y + ROWS_PER_STRIP; ++row) {
      pack_literal_row(LITERAL_WIDTH, random, raw, strip);
    }
    packed.insert(packed.end(), strip.begin(), strip.end());
    strips.push_back(std::move(strip));
  }
  bool ok = write_file(dir + "/" + name + ".raw", raw) && write_file(dir + "/" + name + ".pak", packed) &&
            write_file(dir + "/" + name + ".tif", tiff_file(LITERAL_WIDTH, height, strips));
  return ok ? 0 : 1;
}

int join_ranges(const char* path, const char* out_path) {
  std::ifstream in(path, std::ios::binary);
  std::ofstream out(out_path, std::ios::binary);
  std::vector<char> buffer(1 << 16);
  unsigned long long offset = 0, count = 0;
  while (std::cin >> offset >> count) {
    in.seekg(static_cast<std::streamoff>(offset));
    while (count > 0) {
      auto chunk = static_cast<std::streamsize>(std::min<unsigned long long>(count, buffer.size()));
      if (!in.read(buffer.data(), chunk)) return 1;
      out.write(buffer.data(), chunk);
      count -= static_cast<unsigned long long>(chunk);
    }
  }
  return out.good() ? 0 : 1;
}

int usage() {
  std::fprintf(stderr,
               "usage: pack image WIDTH HEIGHT OUT\n"
               "       pack literal MIB DIR NAME\n"
               "       pack join FILE OUT < RANGES\n");
  return 2;
}

std::uint32_t number(const char* text) { return static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10)); }

}  // namespace
}  // namespace dosinst

int main(int argc, char** argv) {
  using namespace dosinst;
  std::string what = argc > 1 ? argv[1] : "";
  if (what == "image" && argc == 5) return make_image(number(argv[2]), number(argv[3]), argv[4]);
  if (what == "literal" && argc == 5) return make_literal(number(argv[2]), argv[3], argv[4]);
  if (what == "join" && argc == 4) return join_ranges(argv[2], argv[3]);
  return usage();
}
