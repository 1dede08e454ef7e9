#include "tools/pack/packbits_encoder.h"

#include <algorithm>
#include <cstdlib>

namespace dosinst {

// How the records are chosen. For each boundary b (the first b input bytes)
// cost(b) is the shortest packing of the input from start_ to b, found from
// the boundaries up to 128 bytes before it:
//   - a literal record from j: cost(j) + 1 + (b - j). The best j is the front
//     of candidates_, a queue of the last 128 boundaries by cost(j) - j.
//   - a repeat record from j, when the bytes from j to b are all equal:
//     cost(j) + 2. cost never falls as b grows (dropping the last byte of a
//     packing never makes it longer), so the earliest such j is best.
// Among equal costs the latest j wins, so that the packings of neighbouring
// boundaries share their records as early as possible.
//
// The records of a boundary are found by following last_ back. A packing of
// any longer input passes through one of the last 128 boundaries; once the
// records of all of them lead back through a common boundary, the records up
// to it are settled and written, and the memory before it is given back.

namespace {

constexpr std::size_t WINDOW_MIN = 1024;

unsigned char literal_control(int count) { return static_cast<unsigned char>(count - 1); }
unsigned char repeat_control(int count) { return static_cast<unsigned char>(257 - count); }

}  // namespace

PackBitsEncoder::PackBitsEncoder(std::size_t window)
    : window_(std::max(window, WINDOW_MIN)), chains_(window_ + PACK_LITERAL_MAX + 1, 0) {
  data_.reserve(window_ + 1);
  last_.reserve(window_ + 2);
  last_.push_back(0);
  reset(0);
}

void PackBitsEncoder::reset(std::uint64_t at) {
  start_ = at;
  run_start_ = at;
  cost(at) = 0;
  last_[at - origin_] = 0;
  cand_head_ = 0;
  cand_size_ = 0;
}

void PackBitsEncoder::extend(unsigned char byte) {
  const std::uint64_t i = end_;   // the new byte's offset
  const std::uint64_t b = i + 1;  // the new boundary
  if (i == start_ || byte != last_byte_) run_start_ = i;

  // Boundary i joins the literal candidates; those more than 128 bytes back leave.
  constexpr std::size_t RING = PACK_LITERAL_MAX + 1;
  const std::int64_t key = cost(i) - static_cast<std::int64_t>(i);
  while (cand_size_ > 0 && candidates_[(cand_head_ + cand_size_ - 1) % RING].key >= key) --cand_size_;
  candidates_[(cand_head_ + cand_size_) % RING] = {i, key};
  ++cand_size_;
  while (candidates_[cand_head_].at + PACK_LITERAL_MAX < b) {
    cand_head_ = (cand_head_ + 1) % RING;
    --cand_size_;
  }
  const Candidate& lit = candidates_[cand_head_];
  std::int64_t best = lit.key + 1 + static_cast<std::int64_t>(b);
  std::uint64_t from = lit.at;
  bool repeat = false;

  std::uint64_t run_from = std::max(run_start_, start_);
  if (b > PACK_REPEAT_MAX) run_from = std::max(run_from, b - PACK_REPEAT_MAX);
  if (b - run_from >= PACK_REPEAT_MIN) {
    // The latest boundary in the run whose cost equals that of the earliest.
    const std::int64_t run_cost = cost(run_from) + 2;
    std::uint64_t lo = run_from;
    std::uint64_t hi = b - PACK_REPEAT_MIN;
    while (lo < hi) {
      const std::uint64_t mid = lo + (hi - lo + 1) / 2;
      if (cost(mid) + 2 == run_cost) lo = mid;
      else hi = mid - 1;
    }
    if (run_cost < best || (run_cost == best && lo > from)) {
      best = run_cost;
      from = lo;
      repeat = true;
    }
  }

  cost(b) = best;
  const auto length = static_cast<std::int16_t>(b - from);
  last_.push_back(repeat ? static_cast<std::int16_t>(-length) : length);
  data_.push_back(byte);
  last_byte_ = byte;
  end_ = b;
}

std::uint64_t PackBitsEncoder::settled_boundary() {
  // chains_[k] counts the packings of the last boundaries that pass through
  // boundary emitted_ + k; it is all zeros between calls.
  const std::uint64_t low = end_ >= emitted_ + PACK_LITERAL_MAX ? end_ - (PACK_LITERAL_MAX - 1) : emitted_;
  const auto ends = static_cast<unsigned>(end_ - low + 1);
  for (std::uint64_t b = low; b <= end_; ++b) chains_[b - emitted_] = 1;
  for (std::uint64_t b = end_;; --b) {
    const unsigned through = chains_[b - emitted_];
    if (through == 0) continue;
    chains_[b - emitted_] = 0;
    if (through == ends || b == emitted_) {
      // Every boundary above b has been cleared on the way down.
      return b;
    }
    const std::uint64_t before = b - static_cast<std::uint64_t>(std::abs(last_record(b)));
    chains_[before - emitted_] = static_cast<std::uint8_t>(chains_[before - emitted_] + through);
  }
}

void PackBitsEncoder::emit_up_to(std::uint64_t boundary, std::vector<unsigned char>& out) {
  std::vector<std::int16_t> records;
  for (std::uint64_t b = boundary; b > emitted_; b -= static_cast<std::uint64_t>(std::abs(last_record(b))))
    records.push_back(last_record(b));
  std::uint64_t at = emitted_;
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    const unsigned char* bytes = data_.data() + (at - origin_);
    if (*it > 0) {
      out.push_back(literal_control(*it));
      out.insert(out.end(), bytes, bytes + *it);
      at += static_cast<std::uint64_t>(*it);
    } else {
      out.push_back(repeat_control(-*it));
      out.push_back(*bytes);
      at += static_cast<std::uint64_t>(-*it);
    }
  }
  emitted_ = boundary;
}

void PackBitsEncoder::drop_before(std::uint64_t boundary) {
  const auto count = static_cast<std::ptrdiff_t>(boundary - origin_);
  data_.erase(data_.begin(), data_.begin() + count);
  last_.erase(last_.begin(), last_.begin() + count);
  origin_ = boundary;
}

void PackBitsEncoder::write(const unsigned char* bytes, std::size_t count, std::vector<unsigned char>& out) {
  for (std::size_t k = 0; k < count; ++k) {
    extend(bytes[k]);
    if (end_ - emitted_ < window_) continue;
    const std::uint64_t settled = settled_boundary();
    if (settled > emitted_) {
      emit_up_to(settled, out);
      drop_before(settled);
    }
    if (end_ - emitted_ <= window_ / 4 * 3) continue;
    // Little or nothing settled in the whole window (inside a long run of
    // one byte): cut the packing on the records of the newest boundary, a
    // sixteenth of the window back, and count again from there.
    const std::size_t back = std::max(window_ / 16, std::size_t{2 * PACK_LITERAL_MAX});
    std::uint64_t cut = end_;
    while (cut + back > end_) cut -= static_cast<std::uint64_t>(std::abs(last_record(cut)));
    emit_up_to(cut, out);
    drop_before(cut);
    const std::vector<unsigned char> rest(data_.begin(), data_.end());
    data_.clear();
    last_.resize(1);
    end_ = cut;
    reset(cut);
    for (unsigned char byte : rest) extend(byte);
    ++forced_cuts_;
  }
}

void PackBitsEncoder::finish(std::vector<unsigned char>& out) {
  emit_up_to(end_, out);
  data_.clear();
  last_.assign(1, 0);
  origin_ = emitted_ = end_ = 0;
  reset(0);
}

std::vector<unsigned char> pack_bytes(const unsigned char* bytes, std::size_t count) {
  PackBitsEncoder encoder;
  std::vector<unsigned char> out;
  out.reserve(static_cast<std::size_t>(packed_size_bound(count)));
  encoder.write(bytes, count, out);
  encoder.finish(out);
  return out;
}

}  // namespace dosinst
