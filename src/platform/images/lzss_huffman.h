// The compression of TeleDisk's "advanced" images: LZSS over a 4096-byte
// ring (matches of 3 to 60 bytes) whose literals and match lengths are coded
// by an adaptive Huffman tree and whose match positions by a fixed code of
// the upper 6 bits followed by the lower 6 bits, as published with LZHUF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace dosinst {

namespace lzhuf {

constexpr unsigned RING = 4096;                          // N, the ring of past bytes
constexpr unsigned LONGEST = 60;                         // F, the longest match
constexpr unsigned THRESHOLD = 2;                        // a match is longer than this
constexpr unsigned SYMBOLS = 256 - THRESHOLD + LONGEST;  // literals, then match lengths
constexpr unsigned TABLE = 2 * SYMBOLS - 1;              // nodes of the tree
constexpr unsigned ROOT = TABLE - 1;
constexpr unsigned MAX_FREQ = 0x8000;  // the counts are halved when the root reaches it

// The adaptive Huffman tree that encoder and decoder keep alike.
class Tree {
 public:
  Tree();
  // The child of `node` taken first (the other one is the next node).
  unsigned son(unsigned node) const { return son_[node]; }
  unsigned parent(unsigned node) const { return parent_[node]; }
  // The node of the leaf of `symbol`.
  unsigned leaf(unsigned symbol) const { return parent_[symbol + TABLE]; }
  // Counts one more `symbol`, reordering the tree.
  void update(unsigned symbol);

 private:
  void rebuild();
  unsigned freq_[TABLE + 1];
  unsigned parent_[TABLE + SYMBOLS];
  unsigned son_[TABLE];
};

// The position code: the number of bits and the code (left-aligned in 8
// bits) of the upper 6 bits of a position; for decoding, the upper bits and
// the code length of every byte a code can begin.
unsigned position_code_length(unsigned upper);
unsigned position_code(unsigned upper);
unsigned position_upper_of(std::uint8_t first_byte);
unsigned position_length_of(std::uint8_t first_byte);

// The initial ring: blanks before the first byte, as the format fills it.
constexpr std::uint8_t RING_FILL = 0x20;

}  // namespace lzhuf

// A compressed stream decoded on demand, so that a reader that finds damage
// early stops decoding there.
class LzhufDecoder {
 public:
  LzhufDecoder(const std::uint8_t* data, std::size_t size);
  ~LzhufDecoder();
  LzhufDecoder(const LzhufDecoder&) = delete;
  LzhufDecoder& operator=(const LzhufDecoder&) = delete;
  // Appends decoded bytes to `out` until it holds `want` bytes or the bits
  // run out; whether it holds `want`.
  bool decode_to(std::vector<std::uint8_t>& out, std::size_t want);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Decodes `data` until its bits run out or `limit` bytes are out; false when
// the limit is reached with input left (`out` then holds `limit` bytes).
bool lzhuf_decode(const std::uint8_t* data, std::size_t size, std::size_t limit,
                  std::vector<std::uint8_t>& out);

}  // namespace dosinst
