#include "platform/archive/crc32.h"

#include <array>
#include <atomic>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define DOSINST_CRC32_FOLDING 1
#include <immintrin.h>
#endif

namespace dosinst {

namespace {

constexpr std::uint32_t POLYNOMIAL = 0xEDB88320u;  // reflected

// TABLES[0] is the CRC of each byte; TABLES[k] that of the byte followed by k zero bytes.
using Tables = std::array<std::array<std::uint32_t, 256>, 8>;
constexpr Tables make_tables() {
  Tables t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1u) != 0 ? (c >> 1) ^ POLYNOMIAL : c >> 1;
    t[0][i] = c;
  }
  for (std::size_t k = 1; k < 8; ++k)
    for (std::size_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFFu];
  return t;
}
constexpr Tables TABLES = make_tables();

std::uint32_t load_le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

// Both work on the register itself, not inverted.
std::uint32_t register_by_tables(std::uint32_t c, const std::uint8_t* p, std::size_t n) {
  for (; n >= 8; p += 8, n -= 8) {
    const std::uint32_t lo = c ^ load_le32(p), hi = load_le32(p + 4);
    c = TABLES[7][lo & 0xFFu] ^ TABLES[6][(lo >> 8) & 0xFFu] ^ TABLES[5][(lo >> 16) & 0xFFu] ^
        TABLES[4][lo >> 24] ^ TABLES[3][hi & 0xFFu] ^ TABLES[2][(hi >> 8) & 0xFFu] ^
        TABLES[1][(hi >> 16) & 0xFFu] ^ TABLES[0][hi >> 24];
  }
  for (; n > 0; ++p, --n) c = (c >> 8) ^ TABLES[0][(c ^ *p) & 0xFFu];
  return c;
}

#ifdef DOSINST_CRC32_FOLDING

constexpr std::size_t FOLD_MIN = 64;  // four lanes of 16 bytes

// What the processor can do, found at the first call (no guarded static,
// which would bring the C++ runtime's locks into the module): 0 not yet
// found, 1 the tables alone, 2 the 128-bit folding, 3 the 512-bit one too.
// Threads that find it at once find the same.
std::atomic<int> found_level{0};

int folding_level() {
  int level = found_level.load(std::memory_order_relaxed);
  if (level == 0) {
    __builtin_cpu_init();
    level = !(__builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1"))     ? 1
            : __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("vpclmulqdq") ? 3
                                                                                        : 2;
    found_level.store(level, std::memory_order_relaxed);
  }
  return level;
}

bool can_fold() { return folding_level() >= 2; }

// x times the two halves of k (low by low, high by high), added to y: 128
// bits of remainder carried 128 bits (or 512 bits, with the constants of
// four lanes) further along the data.
__attribute__((target("pclmul,sse4.1"))) __m128i fold_into(__m128i x, __m128i k, __m128i y) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), y);
}

// The remainder folded so far, as four lanes of 16 bytes, carried through
// the rest of p (the last n % 16 bytes left) and reduced to the register.
// The constants are powers of x modulo the polynomial, bit-reflected
// (x^(128+32), x^(128-32) to carry a lane 128 bits, x^64 for the last 64
// bits), then for Barrett's reduction the polynomial itself and
// floor(x^64 / P).
__attribute__((target("pclmul,sse4.1"))) std::uint32_t reduce_lanes(__m128i a, __m128i b, __m128i d,
                                                                    __m128i e, const std::uint8_t* p,
                                                                    std::size_t n) {
  const __m128i one_lane = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
  const __m128i x64 = _mm_set_epi64x(0, 0x163cd6124);
  const __m128i barrett = _mm_set_epi64x(0x1f7011641, 0x1db710641);
  const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);
  a = fold_into(fold_into(fold_into(a, one_lane, b), one_lane, d), one_lane, e);
  for (; n >= 16; p += 16, n -= 16)
    a = fold_into(a, one_lane, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));

  // 128 bits to 64, to 32, then the remainder by Barrett's reduction.
  a = _mm_xor_si128(_mm_srli_si128(a, 8), _mm_clmulepi64_si128(a, one_lane, 0x10));
  a = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(a, low32), x64, 0x00), _mm_srli_si128(a, 4));
  __m128i t = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(a, low32), barrett, 0x10), low32);
  a = _mm_xor_si128(a, _mm_clmulepi64_si128(t, barrett, 0x00));
  return static_cast<std::uint32_t>(_mm_extract_epi32(a, 1));
}

// The register after the first n - n % 16 bytes of p (n >= FOLD_MIN): four
// lanes of 16 bytes carried 512 bits a step (x^(512+32), x^(512-32)).
__attribute__((target("pclmul,sse4.1"))) std::uint32_t register_by_folding(std::uint32_t c,
                                                                           const std::uint8_t* p,
                                                                           std::size_t n) {
  auto load = [](const std::uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
  const __m128i four_lanes = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
  __m128i a = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(c)));
  __m128i b = load(p + 16), d = load(p + 32), e = load(p + 48);
  p += 64;
  n -= 64;
  for (; n >= 64; p += 64, n -= 64) {
    a = fold_into(a, four_lanes, load(p));
    b = fold_into(b, four_lanes, load(p + 16));
    d = fold_into(d, four_lanes, load(p + 32));
    e = fold_into(e, four_lanes, load(p + 48));
  }
  return reduce_lanes(a, b, d, e, p, n);
}

#define DOSINST_WIDE_TARGET __attribute__((target("avx512f,vpclmulqdq,pclmul,sse4.1")))

bool can_fold_wide() { return folding_level() == 3; }

// x times k, lane by lane as fold_into, added to y: 64 bytes at once.
DOSINST_WIDE_TARGET __m512i fold_wide(__m512i x, __m512i k, __m512i y) {
  return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(x, k, 0x00), _mm512_clmulepi64_epi128(x, k, 0x11),
                                   y,
                                   0x96);  // the three added
}

// The same with sixteen lanes in four registers of 64 bytes, carried 2048
// bits a step (x^(2048+32), x^(2048-32)), folded into one register by 512
// bits, then into one lane as above (n >= WIDE_MIN).
DOSINST_WIDE_TARGET std::uint32_t register_by_wide_folding(std::uint32_t c, const std::uint8_t* p,
                                                           std::size_t n) {
  const __m512i sixteen_lanes = _mm512_set_epi64(0x1322d1430, 0x11542778a, 0x1322d1430, 0x11542778a,
                                                 0x1322d1430, 0x11542778a, 0x1322d1430, 0x11542778a);
  const __m512i four_lanes = _mm512_set_epi64(0x1c6e41596, 0x154442bd4, 0x1c6e41596, 0x154442bd4, 0x1c6e41596,
                                              0x154442bd4, 0x1c6e41596, 0x154442bd4);
  __m512i w = _mm512_xor_si512(_mm512_loadu_si512(p), _mm512_set_epi32(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                                       0, 0, static_cast<int>(c)));
  __m512i x = _mm512_loadu_si512(p + 64), y = _mm512_loadu_si512(p + 128), z = _mm512_loadu_si512(p + 192);
  p += 256;
  n -= 256;
  for (; n >= 256; p += 256, n -= 256) {
    w = fold_wide(w, sixteen_lanes, _mm512_loadu_si512(p));
    x = fold_wide(x, sixteen_lanes, _mm512_loadu_si512(p + 64));
    y = fold_wide(y, sixteen_lanes, _mm512_loadu_si512(p + 128));
    z = fold_wide(z, sixteen_lanes, _mm512_loadu_si512(p + 192));
  }
  w = fold_wide(fold_wide(fold_wide(w, four_lanes, x), four_lanes, y), four_lanes, z);
  for (; n >= 64; p += 64, n -= 64) w = fold_wide(w, four_lanes, _mm512_loadu_si512(p));
  alignas(64) __m128i lanes[4];
  _mm512_store_si512(lanes, w);
  return reduce_lanes(lanes[0], lanes[1], lanes[2], lanes[3], p, n);
}

constexpr std::size_t WIDE_MIN = 256;  // four registers of 64 bytes

#endif

}  // namespace

std::uint32_t crc32_by_tables(std::uint32_t crc, const void* data, std::size_t size) {
  return ~register_by_tables(~crc, static_cast<const std::uint8_t*>(data), size);
}

bool crc32_by_folding(std::uint32_t& crc, const void* data, std::size_t size) {
#ifdef DOSINST_CRC32_FOLDING
  if (!can_fold()) return false;
  const auto* p = static_cast<const std::uint8_t*>(data);
  std::uint32_t c = ~crc;
  std::size_t done = 0;
  if (size >= FOLD_MIN) {
    done = size - size % 16;
    c = register_by_folding(c, p, size);
  }
  crc = ~register_by_tables(c, p + done, size - done);
  return true;
#else
  (void)crc;
  (void)data;
  (void)size;
  return false;
#endif
}

bool crc32_by_wide_folding(std::uint32_t& crc, const void* data, std::size_t size) {
#ifdef DOSINST_CRC32_FOLDING
  if (!can_fold_wide()) return false;
  const auto* p = static_cast<const std::uint8_t*>(data);
  if (size < WIDE_MIN) return crc32_by_folding(crc, data, size);
  const std::size_t done = size - size % 16;
  crc = ~register_by_tables(register_by_wide_folding(~crc, p, size), p + done, size - done);
  return true;
#else
  (void)crc;
  (void)data;
  (void)size;
  return false;
#endif
}

std::uint32_t crc32_update(std::uint32_t crc, const void* data, std::size_t size) {
  if (crc32_by_wide_folding(crc, data, size) || crc32_by_folding(crc, data, size)) return crc;
  return crc32_by_tables(crc, data, size);
}

}  // namespace dosinst
