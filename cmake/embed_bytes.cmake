# cmake -DINPUT=FILE -DOUTPUT=CPP -P embed_bytes.cmake: the bytes of FILE as
# the resident program's array; without INPUT, an empty one.
set(bytes "")
set(size 0)
if(DEFINED INPUT)
  file(READ ${INPUT} hex HEX)
  string(LENGTH "${hex}" length)
  math(EXPR size "${length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n    " bytes "${bytes}")
endif()
file(WRITE ${OUTPUT} "// Generated from src/dos/scrlink.asm; do not edit.
#include \"platform/screen/resident_program.h\"

namespace dosinst {

const unsigned char RESIDENT_PROGRAM_BYTES[] = {
    ${bytes}0};
const std::size_t RESIDENT_PROGRAM_SIZE = ${size};

}  // namespace dosinst
")
