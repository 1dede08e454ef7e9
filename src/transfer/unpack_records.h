// The decoder of packed files: run-length records, each a control byte and
// its data. 0..127 copies the next control + 1 bytes, 129..255 repeats the
// next byte 257 - control times, 128 stands for nothing. There is no header,
// length or end marker: the file simply ends, and a record that the end cuts
// short gives what it holds.
//
// The decoder reads from any buffered source and writes to any buffered sink
// with the members below; SCOPY runs it from one ByteStream into another, and
// the tools that check packed files run it into a DiscardSink. Whole records
// are decoded straight from the source's buffer into the sink's, in blocks of
// 16 bytes; only a record at the end of either buffer goes through get(),
// take() and put(), which read and write the files.
//
//   Source: int get()                    the next byte, or < 0 at the end or
//                                        on a failed read
//           std::size_t take(const unsigned char*& data, std::size_t most)
//                                        up to `most` next bytes in place,
//                                        0 at the end or on a failed read
//           std::size_t buffered(const unsigned char*& data) const,
//           void skip(std::size_t n)     the bytes read ahead, and handing
//                                        them out without a read
//           bool read_failed() const     whether a read failed
//           std::uint64_t read_count() const   bytes handed out so far
//   Sink:   bool put(unsigned char byte, std::size_t count)
//           bool put(const unsigned char* data, std::size_t count)
//                                        false once data could not be written
//           std::size_t room(unsigned char*& data),
//           void commit(std::size_t n)   the free buffer, and keeping what
//                                        was stored there without a write
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/streams/byte_stream.h"

namespace dosinst {

constexpr int PACK_SKIP = 128;  // the control byte that stands for nothing

// How the packed data ended.
enum class UnpackEnd {
  whole,         // the source ended at a record boundary
  cut,           // the source ended inside a record
  read_failed,   // a read of the source failed
  write_failed,  // the sink refused data
};

struct UnpackResult {
  UnpackEnd end = UnpackEnd::whole;
  std::uint64_t records = 0;   // records read, a cut one included; skip bytes are none
  std::uint64_t unpacked = 0;  // bytes handed to the sink
  // The record cut short (UnpackEnd::cut): the offset of its control byte in
  // the source, the byte itself, and how many data bytes it has of how many
  // it wanted (a repeat run wants one).
  std::uint64_t cut_offset = 0;
  int cut_control = 0;
  unsigned cut_have = 0;
  unsigned cut_want = 0;
};

// A sink that keeps nothing: for reading packed data to learn how it ends.
class DiscardSink {
 public:
  bool put(unsigned char, std::size_t) { return true; }
  bool put(const unsigned char*, std::size_t) { return true; }
  std::size_t room(unsigned char*& data) {
    data = scratch_;
    return sizeof scratch_;
  }
  void commit(std::size_t) {}

 private:
  unsigned char scratch_[16384];  // written over and over
};

namespace unpack_detail {

constexpr std::size_t BLOCK = 16;
constexpr std::size_t LONGEST_RECORD = 129;  // a control byte and 128 literal bytes
constexpr std::size_t LONGEST_RUN = 128;

// Decodes whole records from `in` into `out` for as long as the input holds
// the longest record and the output has room for the longest run, so that no
// record needs a look at either end. Runs are moved in whole blocks of 16
// bytes, which may reach past a record's end but never past those limits: a
// block written past a run is written over by the next one, or left in the
// unused part of the buffer.
inline void decode_in_place(const unsigned char*& in, const unsigned char* in_end, unsigned char*& out,
                            unsigned char* out_end, std::uint64_t& records) {
  const unsigned char* p = in;
  unsigned char* q = out;
  std::uint64_t n_records = 0;
  while (static_cast<std::size_t>(in_end - p) >= LONGEST_RECORD &&
         static_cast<std::size_t>(out_end - q) >= LONGEST_RUN) {
    const unsigned control = p[0];
    if (control < static_cast<unsigned>(PACK_SKIP)) {
      const std::size_t n = control + 1;
      std::size_t i = 0;
      do {
        std::memcpy(q + i, p + 1 + i, BLOCK);
        i += BLOCK;
      } while (i < n);
      p += n + 1;
      q += n;
      ++n_records;
    } else if (control != static_cast<unsigned>(PACK_SKIP)) {
      const std::size_t n = 257 - control;
      unsigned char block[BLOCK];
      std::memset(block, p[1], BLOCK);
      std::size_t i = 0;
      do {
        std::memcpy(q + i, block, BLOCK);
        i += BLOCK;
      } while (i < n);
      p += 2;
      q += n;
      ++n_records;
    } else {
      ++p;
    }
  }
  in = p;
  out = q;
  records += n_records;
}

}  // namespace unpack_detail

// Decodes the records of `source` into `sink` until the source ends, a read
// fails or the sink refuses data. What a record cut short holds reaches the
// sink, and so do the bytes of a literal run read before a failed read.
template <typename Source, typename Sink>
UnpackResult unpack_records(Source& source, Sink& sink) {
  UnpackResult result;
  // The source gave no more bytes inside a record.
  const auto cut_short = [&](int control, unsigned have, unsigned want) {
    if (source.read_failed()) {
      result.end = UnpackEnd::read_failed;
      return result;
    }
    result.end = UnpackEnd::cut;
    result.cut_offset = source.read_count() - have - 1;
    result.cut_control = control;
    result.cut_have = have;
    result.cut_want = want;
    return result;
  };
  for (;;) {
    // Whole records from buffer to buffer, as far as they go.
    const unsigned char* in = nullptr;
    unsigned char* out = nullptr;
    const std::size_t in_size = source.buffered(in);
    const std::size_t out_size = sink.room(out);
    const unsigned char* const in_start = in;
    unsigned char* const out_start = out;
    unpack_detail::decode_in_place(in, in + in_size, out, out + out_size, result.records);
    source.skip(static_cast<std::size_t>(in - in_start));
    sink.commit(static_cast<std::size_t>(out - out_start));
    result.unpacked += static_cast<std::uint64_t>(out - out_start);

    // One record at the end of a buffer, through the reads and writes.
    const int control = source.get();
    if (control < 0) {
      if (source.read_failed()) result.end = UnpackEnd::read_failed;
      return result;
    }
    if (control == PACK_SKIP) continue;
    ++result.records;
    if (control < PACK_SKIP) {
      const auto want = static_cast<std::size_t>(control) + 1;
      std::size_t have = 0;
      while (have < want) {
        const unsigned char* data = nullptr;
        const std::size_t n = source.take(data, want - have);
        if (n == 0) return cut_short(control, static_cast<unsigned>(have), static_cast<unsigned>(want));
        result.unpacked += n;
        if (!sink.put(data, n)) {
          result.end = UnpackEnd::write_failed;
          return result;
        }
        have += n;
      }
    } else {
      const int byte = source.get();
      if (byte < 0) return cut_short(control, 0, 1);
      const auto count = static_cast<std::size_t>(257 - control);
      result.unpacked += count;
      if (!sink.put(static_cast<unsigned char>(byte), count)) {
        result.end = UnpackEnd::write_failed;
        return result;
      }
    }
  }
}

// Compiled once in unpack_records.cpp for SCOPY and for checking.
extern template UnpackResult unpack_records(ByteStream&, ByteStream&);
extern template UnpackResult unpack_records(ByteStream&, DiscardSink&);

}  // namespace dosinst
