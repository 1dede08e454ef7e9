// Reading a packed file the way SCOPY unpacks it, to learn whether its last
// record is whole.
#pragma once

#include <cstdint>
#include <cstdio>

namespace dosinst {

struct PackedCheck {
  bool read_failed = false;
  std::uint64_t records = 0;   // records read, the cut one included
  std::uint64_t unpacked = 0;  // bytes SCOPY writes
  // A record that the end of the file cuts short: where its control byte
  // is, the byte itself, and how many data bytes it has of how many.
  bool cut = false;
  std::uint64_t cut_offset = 0;
  int cut_control = 0;
  unsigned cut_have = 0;
  unsigned cut_want = 0;
};

// Reads `in` to its end with the installer's decoder, unpacking to nothing.
PackedCheck check_packed(std::FILE* in);

}  // namespace dosinst
