/*
 * Runs an open file through unpack_records into a sink and copies the outcome into a PackedCheck.
 * The source serves the decoder from one 64 KiB buffer, byte by byte or in spans, and refills it
 * once it is used up. A failed read and a cut record are reported separately.
 */
#include "tools/pack/packed_check.h"

#include <cstddef>

#include "transfer/unpack_records.h"

namespace dosinst {

namespace {

// A host file as the buffered source that the installer's decoder reads.
class HostFileSource {
 public:
  explicit HostFileSource(std::FILE* in) : in_(in) {}

  int get() {
    if (pos_ < size_) return buffer_[pos_++];
    return refill() ? buffer_[pos_++] : -1;
  }
  std::size_t take(const unsigned char*& data, std::size_t most) {
    if (pos_ == size_ && !refill()) return 0;
    const std::size_t n = size_ - pos_ < most ? size_ - pos_ : most;
    data = buffer_ + pos_;
    pos_ += n;
    return n;
  }
  std::size_t buffered(const unsigned char*& data) const {
    data = buffer_ + pos_;
    return size_ - pos_;
  }
  // `n` must not exceed what buffered() reported: with pos_ past size_, the subtraction in take()
  // would wrap around.
  void skip(std::size_t n) { pos_ += n; }
  bool read_failed() const { return std::ferror(in_) != 0; }
  std::uint64_t read_count() const { return consumed_ + pos_; }

 private:
  bool refill() {
    // Added before size_ is overwritten, so that read_count() stays right: 10 bytes into the
    // second full block it gives 65536 + 10.
    consumed_ += size_;
    pos_ = 0;
    size_ = std::fread(buffer_, 1, sizeof buffer_, in_);
    return size_ > 0;
  }

  std::FILE* in_;
  std::size_t pos_ = 0;
  std::size_t size_ = 0;
  std::uint64_t consumed_ = 0;
  unsigned char buffer_[65536];
};

}  // namespace

PackedCheck check_packed(std::FILE* in) {
  HostFileSource source(in);
  DiscardSink sink;
  const UnpackResult unpacked = unpack_records(source, sink);
  PackedCheck result;
  result.read_failed = unpacked.end == UnpackEnd::read_failed;
  result.records = unpacked.records;
  result.unpacked = unpacked.unpacked;
  result.cut = unpacked.end == UnpackEnd::cut;
  result.cut_offset = unpacked.cut_offset;
  result.cut_control = unpacked.cut_control;
  result.cut_have = unpacked.cut_have;
  result.cut_want = unpacked.cut_want;
  return result;
}

}  // namespace dosinst
