#include "tools/check/packed_end.h"

#include "platform/streams/byte_stream.h"

namespace dosinst {

// TODO(check): SCOPY's own decoder once it reports a cut record.
PackedEnd packed_end(Dos& dos, const char* path) {
  PackedEnd end;
  ByteStream in(dos);
  if (!in.open(path, OpenMode::read)) return end;
  for (int control; (control = in.get()) >= 0;) {
    if (control == 128) continue;
    const unsigned want = control < 128 ? static_cast<unsigned>(control) + 1 : 1;
    unsigned have = 0;
    while (have < want && in.get() >= 0) ++have;
    if (have < want) return PackedEnd{true, have, want};
  }
  return end;
}

}  // namespace dosinst
