// The line feeds of a range of bytes, found 64 bytes at a time and handed
// out in order: a line costs a bit search, not a search of its bytes.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dosinst {

class LineFeeds {
 public:
  static constexpr std::size_t NONE = ~std::size_t{0};
  LineFeeds(const unsigned char* data, std::size_t size) : data_(data), size_(size) { load(0); }

  // The offset of the first line feed at or after the one last handed out
  // (the first of all at the start) and before `limit` (at most the size),
  // or NONE. Once NONE is returned, nothing more may be asked.
  std::size_t next(std::size_t limit) {
    while (bits_ == 0) {
      if (base_ + STRIDE >= limit) return NONE;
      load(base_ + STRIDE);
    }
    const std::size_t at = base_ + static_cast<std::size_t>(std::countr_zero(bits_));
    if (at >= limit) return NONE;
    bits_ &= bits_ - 1;
    return at;
  }

 private:
  static constexpr std::size_t STRIDE = 64;
  // The line feeds of the 64 bytes from `base` (fewer at the end) as bits.
  void load(std::size_t base) {
    base_ = base;
    const unsigned char* p = data_ + base;
    if (size_ - base < STRIDE) {
      unsigned char tail[STRIDE] = {};
      std::memcpy(tail, p, size_ - base);
      p = tail;
      bits_ = feeds_of(p) & ((std::uint64_t{1} << (size_ - base)) - 1);
      return;
    }
    bits_ = feeds_of(p);
  }
  static std::uint64_t feeds_of(const unsigned char* p) {
#if defined(__SSE2__)
    const __m128i feed = _mm_set1_epi8('\n');
    std::uint64_t bits = 0;
    for (int k = 0; k < 4; ++k) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
      bits |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, feed)))}
              << (16 * k);
    }
    return bits;
#else
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < STRIDE; ++i) bits |= std::uint64_t{p[i] == '\n'} << i;
    return bits;
#endif
  }

  const unsigned char* data_;
  std::size_t size_;
  std::size_t base_ = 0;
  std::uint64_t bits_ = 0;
};

}  // namespace dosinst
