// The decoder of packed files: run-length records, each a control byte and
// its data. 0..127 copies the next control + 1 bytes, 129..255 repeats the
// next byte 257 - control times, 128 stands for nothing. There is no header,
// length or end marker: the file simply ends, and a record that the end cuts
// short gives what it holds.
//
// The decoder reads from any buffered source and writes to any sink with the
// members below; SCOPY runs it from one ByteStream into another, and the
// tools that check packed files run it into a DiscardSink.
//
//   Source: int get()                    the next byte, or < 0 at the end or
//                                        on a failed read
//           std::size_t take(const unsigned char*& data, std::size_t most)
//                                        up to `most` next bytes in place,
//                                        0 at the end or on a failed read
//           bool read_failed() const     whether a read failed
//           std::uint64_t read_count() const   bytes handed out so far
//   Sink:   bool put(unsigned char byte, std::size_t count)
//           bool put(const unsigned char* data, std::size_t count)
//                                        false once data could not be written
#pragma once

#include <cstddef>
#include <cstdint>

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
struct DiscardSink {
  bool put(unsigned char, std::size_t) { return true; }
  bool put(const unsigned char*, std::size_t) { return true; }
};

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
