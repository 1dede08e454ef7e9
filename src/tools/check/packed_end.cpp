/*
 * Unpacks a file just to learn how the decoding stops, and turns that into a PackedEnd.
 */
#include "tools/check/packed_end.h"

#include "platform/streams/byte_stream.h"
#include "transfer/unpack_records.h"

namespace dosinst {

PackedEnd packed_end(Dos& dos, const char* path) {
  ByteStream source(dos);
  // A file that does not open gives the same result as a whole one.
  if (!source.open(path, OpenMode::read)) return {};
  DiscardSink nothing;
  const UnpackResult unpacked = unpack_records(source, nothing);
  source.close();
  PackedEnd end;
  end.read_failed = unpacked.end == UnpackEnd::read_failed;
  if (unpacked.end == UnpackEnd::cut) {
    end.cut = true;
    end.have = unpacked.cut_have;
    end.want = unpacked.cut_want;
  }
  return end;
}

}  // namespace dosinst
