// The CRC-32 of archive members against zlib's, both ways it is computed.
#include "platform/archive/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

namespace dosinst {
namespace {

// crc32_z takes its length as a size_t, unlike zlib's crc32. Passing the running value in lets the
// tests compare continued CRCs as well as fresh ones.
std::uint32_t zlib_crc(std::uint32_t crc, const std::uint8_t* p, std::size_t n) {
  return static_cast<std::uint32_t>(crc32_z(crc, p, n));
}

// The fixed seed gives the same bytes on each run, so a reported length and alignment can be
// reproduced.
std::vector<std::uint8_t> random_bytes(std::size_t n) {
  std::mt19937 random(1234);
  std::vector<std::uint8_t> bytes(n);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

// Every length to a few wide folds past the smallest, at every alignment, from
// a fresh and a running CRC; then long runs, whole and in uneven pieces.
TEST(Crc32, EqualsZlibAtEveryLengthAndAlignment) {
  const std::vector<std::uint8_t> data = random_bytes(3 << 20);
  // The folding functions return false where they cannot run. One byte is enough to find out; the
  // computed value is thrown away, and a way that is not available is left out below.
  std::uint32_t probe = 0;
  const bool folds = crc32_by_folding(probe, data.data(), 1);
  const bool folds_wide = crc32_by_wide_folding(probe, data.data(), 1);
  for (const std::uint32_t start : {0u, 0xFFFFFFFFu, 0x12345678u})
    for (std::size_t align = 0; align < 16; ++align)
      for (std::size_t n = 0; n <= 1100; ++n) {
        const std::uint8_t* p = data.data() + align;
        const std::uint32_t expected = zlib_crc(start, p, n);
        ASSERT_EQ(crc32_by_tables(start, p, n), expected) << "length " << n << " at +" << align;
        std::uint32_t folded = start;
        if (folds) {
          ASSERT_TRUE(crc32_by_folding(folded, p, n));
          ASSERT_EQ(folded, expected) << "length " << n << " at +" << align;
        }
        if (folds_wide) {
          folded = start;
          ASSERT_TRUE(crc32_by_wide_folding(folded, p, n));
          ASSERT_EQ(folded, expected) << "wide, length " << n << " at +" << align;
        }
        ASSERT_EQ(crc32_update(start, p, n), expected);
      }
  // All runs start at offset 3, so the longest is the buffer's size less 3 and ends exactly at its
  // end.
  for (const std::size_t n : {std::size_t{4095}, std::size_t{65536}, std::size_t{1474560}, data.size() - 3}) {
    const std::uint32_t expected = zlib_crc(0, data.data() + 3, n);
    EXPECT_EQ(crc32_update(0, data.data() + 3, n), expected) << n;
    EXPECT_EQ(crc32_by_tables(0, data.data() + 3, n), expected) << n;
    std::uint32_t pieces = 0;
    // The pieces grow as 1, 10, 37, 118 and so on, so a running CRC is continued at uneven
    // addresses. The min cuts the last piece to what is left.
    for (std::size_t at = 0, step = 1; at < n; at += step, step = step * 3 + 7)
      pieces = crc32_update(pieces, data.data() + 3 + at, std::min(step, n - at));
    EXPECT_EQ(pieces, expected) << n;
  }
}

TEST(Crc32, KnownValues) {
  EXPECT_EQ(crc32_update(0, "123456789", 9), 0xCBF43926u);
  // A null pointer is allowed with length 0 and leaves the CRC as it was.
  EXPECT_EQ(crc32_update(0, nullptr, 0), 0u);
}

}  // namespace
}  // namespace dosinst
