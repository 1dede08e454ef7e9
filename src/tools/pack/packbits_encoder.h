// Packing bytes into the run-length records that SCOPY unpacks: a literal
// record is a control byte n - 1 followed by n bytes (n = 1..128), a repeat
// record is a control byte 257 - n followed by one byte written n times
// (n = 2..128). The encoder picks the records by dynamic programming over
// the record boundaries, so that no other sequence of records is shorter,
// and works in a fixed amount of memory whatever the length of the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dosinst {

constexpr int PACK_LITERAL_MAX = 128;  // bytes in one literal record
constexpr int PACK_REPEAT_MAX = 128;   // bytes one repeat record stands for
constexpr int PACK_REPEAT_MIN = 2;

// The longest output for `size` input bytes: every 128 bytes one literal
// record, each with its control byte.
constexpr std::uint64_t packed_size_bound(std::uint64_t size) {
  return size + (size + PACK_LITERAL_MAX - 1) / PACK_LITERAL_MAX;
}

class PackBitsEncoder {
 public:
  // `window`: how many input bytes may wait for their records at most; a
  // packing decision is normally settled long before (a few hundred bytes).
  explicit PackBitsEncoder(std::size_t window = DEFAULT_WINDOW);

  // Takes the next `count` input bytes; appends the records that are settled
  // to `out`.
  void write(const unsigned char* bytes, std::size_t count, std::vector<unsigned char>& out);
  // The input has ended: appends the remaining records. The encoder can
  // then take a new input.
  void finish(std::vector<unsigned char>& out);

  // Times the window filled up before a decision was settled, so that the
  // packing was cut there and may be a byte or so longer than the shortest.
  std::uint64_t forced_cuts() const { return forced_cuts_; }

  static constexpr std::size_t DEFAULT_WINDOW = std::size_t{1} << 20;

 private:
  static constexpr std::size_t COST_RING = 256;  // more than the longest record back

  struct Candidate {  // a boundary a literal record may start at
    std::uint64_t at;
    std::int64_t key;  // its cost minus its offset
  };

  void reset(std::uint64_t at);
  void extend(unsigned char byte);
  std::uint64_t settled_boundary();
  void emit_up_to(std::uint64_t boundary, std::vector<unsigned char>& out);
  void drop_before(std::uint64_t boundary);
  std::int64_t& cost(std::uint64_t boundary) { return cost_[boundary % COST_RING]; }
  std::int16_t last_record(std::uint64_t boundary) const { return last_[boundary - origin_]; }

  std::size_t window_;
  std::uint64_t origin_ = 0;     // the first boundary held in data_ and last_
  std::uint64_t emitted_ = 0;    // records are written up to this boundary
  std::uint64_t start_ = 0;      // the boundary the cost counting starts from
  std::uint64_t end_ = 0;        // input bytes taken
  std::uint64_t run_start_ = 0;  // where the run of equal bytes that ends the input starts
  unsigned char last_byte_ = 0;  // the input byte before end_
  std::uint64_t forced_cuts_ = 0;
  std::vector<unsigned char> data_;  // input bytes from origin_
  // For each boundary from origin_: the last record of the best packing of
  // the input before it, +n for a literal record of n bytes, -n for a repeat
  // record; 0 at start_.
  std::vector<std::int16_t> last_;
  std::int64_t cost_[COST_RING] = {};  // the best packed size up to a boundary
  // Boundaries in the last 128 bytes by rising key: the front is where the
  // best literal record ending here starts.
  Candidate candidates_[PACK_LITERAL_MAX + 1];
  std::size_t cand_head_ = 0;
  std::size_t cand_size_ = 0;
  std::vector<std::uint8_t> chains_;  // scratch of settled_boundary()
};

// Packs a whole buffer at once.
std::vector<unsigned char> pack_bytes(const unsigned char* bytes, std::size_t count);

}  // namespace dosinst
