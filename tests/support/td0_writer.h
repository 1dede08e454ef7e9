// A small TeleDisk writer for the tests: tracks and sectors as given, each
// sector's data stored raw, as a repeated 2-byte pattern or as run-length
// blocks, and the whole compressed as the "advanced" form when asked. The
// reader is checked against it and against libdsk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dosinst::testing {

struct Td0Sector {
  std::uint8_t number = 1;
  std::uint8_t size_code = 2;  // 128 << code bytes
  std::uint8_t flags = 0;
  int encoding = -1;  // 0 raw, 1 pattern, 2 run-length; -1: the one that fits best
  std::vector<std::uint8_t> data;
};

struct Td0Track {
  std::uint8_t cylinder = 0;
  std::uint8_t head = 0;
  std::vector<Td0Sector> sectors;
};

// The tracks of a raw image of `cylinders` x `heads` x `sectors` sectors of
// 512 bytes, numbered from 1; the encodings taken in turn.
std::vector<Td0Track> td0_tracks_of(const std::vector<std::uint8_t>& raw, unsigned cylinders, unsigned heads,
                                    unsigned sectors);

std::vector<std::uint8_t> write_td0(const std::vector<Td0Track>& tracks, bool advanced,
                                    const std::string& comment = "");

// LZSS with adaptive Huffman codes, as the reader decodes it.
std::vector<std::uint8_t> lzhuf_encode(const std::vector<std::uint8_t>& data);

}  // namespace dosinst::testing
