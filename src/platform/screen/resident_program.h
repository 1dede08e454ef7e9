// The bytes of SCRLINK.COM, assembled at build time from src/dos/scrlink.asm
// (none when nasm was not there).
#pragma once

#include <cstddef>

namespace dosinst {

extern const unsigned char RESIDENT_PROGRAM_BYTES[];
extern const std::size_t RESIDENT_PROGRAM_SIZE;

}  // namespace dosinst
