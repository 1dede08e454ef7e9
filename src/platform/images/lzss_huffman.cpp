/*
 * Decodes an LZSS stream whose literals and match lengths come from an adaptive Huffman tree.
 * LzhufDecoder walks the tree with bits from BitReader, reports each symbol back to the tree, then
 * either stores a literal or reads a match position through PositionTables and copies from the
 * ring. Decoded bytes go to the caller and the ring alike. Tree, ring, bit position and an
 * unfinished match live in State, so decoding resumes across calls.
 */
#include "platform/images/lzss_huffman.h"

#include <cstring>
#include <memory>

namespace dosinst {

namespace lzhuf {

// Nodes are kept in rising order of count with siblings side by side, so one son_ entry names both
// children. A son_ value of TABLE or more marks the leaf of symbol value - TABLE. The 314 leaves
// start with count 1, and node 314 joins nodes 0 and 1 with count 2.
Tree::Tree() {
  for (unsigned i = 0; i < SYMBOLS; ++i) {
    freq_[i] = 1;
    son_[i] = i + TABLE;
    parent_[i + TABLE] = i;
  }
  for (unsigned i = 0, j = SYMBOLS; j <= ROOT; i += 2, ++j) {
    freq_[j] = freq_[i] + freq_[i + 1];
    son_[j] = i;
    parent_[i] = parent_[i + 1] = j;
  }
  freq_[TABLE] = 0xFFFF;  // above every count: the search for a larger one stops here
  // Node 0 has the lowest count and so is never a parent, which lets 0 end the climb in update().
  parent_[ROOT] = 0;
}

// Halves the counts and builds the tree anew from its leaves.
void Tree::rebuild() {
  unsigned j = 0;
  for (unsigned i = 0; i < TABLE; ++i)
    if (son_[i] >= TABLE) {
      // Rounding up keeps a leaf's count from falling to 0: 1 stays 1, 5 becomes 3.
      freq_[j] = (freq_[i] + 1) / 2;
      son_[j] = son_[i];
      ++j;
    }
  for (unsigned i = 0, n = SYMBOLS; n < TABLE; i += 2, ++n) {
    const unsigned f = freq_[i] + freq_[i + 1];
    freq_[n] = f;
    // The new parent goes behind the last node whose count is not above its own, which keeps the
    // counts sorted. The search stops at its own children at the latest.
    unsigned k = n - 1;
    while (f < freq_[k]) --k;
    ++k;
    std::memmove(&freq_[k + 1], &freq_[k], (n - k) * sizeof freq_[0]);
    freq_[k] = f;
    std::memmove(&son_[k + 1], &son_[k], (n - k) * sizeof son_[0]);
    son_[k] = i;
  }
  for (unsigned i = 0; i < TABLE; ++i) {
    const unsigned k = son_[i];
    if (k >= TABLE) parent_[k] = i;
    else parent_[k] = parent_[k + 1] = i;
  }
}

void Tree::update(unsigned symbol) {
  if (freq_[ROOT] == MAX_FREQ) rebuild();
  unsigned c = parent_[symbol + TABLE];
  do {
    const unsigned k = ++freq_[c];
    unsigned l = c + 1;
    // A raised count that passes its neighbour's trades places with the last node still below it:
    // of 3, 3, 3, 5 with the first raised to 4, the first and third swap, giving 3, 3, 4, 5. The
    // subtrees move along, and the climb goes on from the new place.
    if (k > freq_[l]) {
      while (k > freq_[++l]) {
      }
      --l;
      freq_[c] = freq_[l];
      freq_[l] = k;
      const unsigned i = son_[c];
      parent_[i] = l;
      if (i < TABLE) parent_[i + 1] = l;
      const unsigned j = son_[l];
      son_[l] = i;
      parent_[j] = c;
      if (j < TABLE) parent_[j + 1] = c;
      son_[c] = j;
      c = l;
    }
  } while ((c = parent_[c]) != 0);
}

namespace {

// Code lengths 3 to 8 for the upper bits: 1, 3, 8, 12, 24 and 16 values.
constexpr unsigned GROUP_SIZE[] = {1, 3, 8, 12, 24, 16};

}  // namespace

unsigned position_code_length(unsigned upper) {
  unsigned first = 0;
  for (unsigned g = 0; g < 6; ++g) {
    if (upper < first + GROUP_SIZE[g]) return g + 3;
    first += GROUP_SIZE[g];
  }
  return 8;
}

unsigned position_code(unsigned upper) {
  // Canonical codes in order of the values: each value takes 256 >> length
  // of the possible first bytes.
  unsigned byte = 0;
  // For 4 this is 32 + 3 * 16 = 80, and its 5-bit code covers the first bytes 80 to 87.
  for (unsigned v = 0; v < upper; ++v) byte += 256u >> position_code_length(v);
  return byte;
}

unsigned position_upper_of(std::uint8_t first_byte) {
  unsigned byte = 0;
  for (unsigned v = 0; v < 64; ++v) {
    byte += 256u >> position_code_length(v);
    if (first_byte < byte) return v;
  }
  // The shares of the 64 values add up to 256, so every byte has returned from the loop already.
  return 63;
}

unsigned position_length_of(std::uint8_t first_byte) {
  return position_code_length(position_upper_of(first_byte));
}

}  // namespace lzhuf

namespace {

class BitReader {
 public:
  BitReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  // The next bit; sets ended() when there is none (and returns 0).
  unsigned bit() {
    if (count_ == 0) {
      if (at_ == size_) {
        ended_ = true;
        return 0;
      }
      byte_ = data_[at_++];
      count_ = 8;
    }
    --count_;
    return (byte_ >> count_) & 1;
  }
  unsigned bits(unsigned n) {
    unsigned v = 0;
    while (n-- > 0) v = (v << 1) | bit();
    return v;
  }
  bool ended() const { return ended_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
  unsigned byte_ = 0;
  unsigned count_ = 0;
  bool ended_ = false;
};

// The tables of the position code, by the first byte of a code.
struct PositionTables {
  std::uint8_t upper[256];
  std::uint8_t length[256];
  PositionTables() {
    for (unsigned b = 0; b < 256; ++b) {
      upper[b] = static_cast<std::uint8_t>(lzhuf::position_upper_of(static_cast<std::uint8_t>(b)));
      length[b] = static_cast<std::uint8_t>(lzhuf::position_code_length(upper[b]));
    }
  }
};

}  // namespace

struct LzhufDecoder::State {
  State(const std::uint8_t* data, std::size_t size) : in(data, size) {
    // Writing starts at 4036, where the last 60 bytes are zeros, not blanks; an early match that
    // reaches back far enough copies them.
    std::memset(ring, lzhuf::RING_FILL, lzhuf::RING - lzhuf::LONGEST);
    std::memset(ring + lzhuf::RING - lzhuf::LONGEST, 0, lzhuf::LONGEST);
  }
  lzhuf::Tree tree;
  std::uint8_t ring[lzhuf::RING];
  unsigned r = lzhuf::RING - lzhuf::LONGEST;
  BitReader in;
  unsigned copy_from = 0;  // a match being copied
  unsigned copy_left = 0;
  bool ended = false;
};

LzhufDecoder::LzhufDecoder(const std::uint8_t* data, std::size_t size)
    : state_(std::make_unique<State>(data, size)) {}
LzhufDecoder::~LzhufDecoder() = default;

bool LzhufDecoder::decode_to(std::vector<std::uint8_t>& out, std::size_t want) {
  using namespace lzhuf;
  static const PositionTables tables;
  State& s = *state_;
  auto put = [&](std::uint8_t b) {
    out.push_back(b);
    s.ring[s.r] = b;
    s.r = (s.r + 1) & (RING - 1);
  };
  while (out.size() < want) {
    // Copying byte by byte through put() lets a match overlap its own output, and one cut off by
    // `want` goes on in the next call.
    if (s.copy_left > 0) {
      put(s.ring[s.copy_from]);
      s.copy_from = (s.copy_from + 1) & (RING - 1);
      --s.copy_left;
      continue;
    }
    if (s.ended) return false;
    unsigned c = s.tree.son(ROOT);
    while (c < TABLE) c = s.tree.son(c + s.in.bit());
    // Bits past the end read as 0, so a symbol completed with them must be dropped.
    if (s.in.ended()) {
      s.ended = true;
      return false;
    }
    c -= TABLE;
    s.tree.update(c);
    if (c < 256) {
      put(static_cast<std::uint8_t>(c));
      continue;
    }
    const unsigned first = s.in.bits(8);
    unsigned low = first;
    // The first byte holds the code and the start of the low 6 bits, so length - 2 bits are still
    // to come. For 82 (length 5, upper 4) followed by 101, the low bits are 010101, and the
    // position is 4 * 64 + 21 = 277.
    for (unsigned n = tables.length[first] - 2u; n > 0; --n) low = (low << 1) | s.in.bit();
    if (s.in.ended()) {
      s.ended = true;
      return false;
    }
    const unsigned position = (unsigned{tables.upper[first]} << 6) | (low & 0x3F);
    s.copy_from = (s.r - position - 1) & (RING - 1);
    // Symbol 256 is a match of 3 bytes, 313 one of 60.
    s.copy_left = c - 255 + THRESHOLD;
  }
  return true;
}

bool lzhuf_decode(const std::uint8_t* data, std::size_t size, std::size_t limit,
                  std::vector<std::uint8_t>& out) {
  out.clear();
  LzhufDecoder decoder(data, size);
  decoder.decode_to(out, limit);
  if (out.size() < limit) return true;
  // A stream of exactly `limit` bytes is complete; one more decoded byte shows that there was
  // input left.
  std::vector<std::uint8_t> more;
  return !decoder.decode_to(more, 1);
}

}  // namespace dosinst
