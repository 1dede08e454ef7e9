// CRC-32 of zip, gzip and most archive formats (the reflected polynomial
// 0xEDB88320, the register inverted before and after), as zlib's crc32
// computes it: crc32_update(crc32_update(0, a), b) is the CRC of a then b.
// On x86-64 processors with carry-less multiplication it folds 64 bytes a
// step (Intel's published method for PCLMULQDQ), 256 with its 512-bit form
// (VPCLMULQDQ with AVX-512); elsewhere, and for the last few bytes, it goes
// 8 bytes a step through tables.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dosinst {

// The CRC of `crc`'s data followed by the `size` bytes at `data`.
std::uint32_t crc32_update(std::uint32_t crc, const void* data, std::size_t size);

// The ways, for the tests: the tables alone, and the folding, 128 or 512
// bits wide (which give false when this processor cannot fold so and leave
// `crc` alone).
std::uint32_t crc32_by_tables(std::uint32_t crc, const void* data, std::size_t size);
bool crc32_by_folding(std::uint32_t& crc, const void* data, std::size_t size);
bool crc32_by_wide_folding(std::uint32_t& crc, const void* data, std::size_t size);

}  // namespace dosinst
