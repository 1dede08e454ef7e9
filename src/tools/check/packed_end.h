// How a packed file ends: whether SCOPY finds its last record whole.
#pragma once

#include "platform/dos.h"

namespace dosinst {

struct PackedEnd {
  bool cut = false;   // the file ends inside its last record
  unsigned have = 0;  // data bytes of that record in the file
  unsigned want = 0;  // data bytes the record needs
  bool read_failed = false;
};

// Reads the packed file `path` with SCOPY's decoder, writing nothing.
PackedEnd packed_end(Dos& dos, const char* path);

}  // namespace dosinst
