/*
 * Compiles the decoder once for each of its two sinks.
 */
#include "transfer/unpack_records.h"

namespace dosinst {

template UnpackResult unpack_records(ByteStream&, ByteStream&);
template UnpackResult unpack_records(ByteStream&, DiscardSink&);

}  // namespace dosinst
