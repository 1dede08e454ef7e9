#include "tools/pack/packed_check.h"

namespace dosinst {

namespace {

constexpr int SKIP_CONTROL = 128;  // a control byte that stands for nothing

}  // namespace

// The decoding loop of SCOPY, with the writes replaced by counting.
PackedCheck check_packed(std::FILE* in) {
  PackedCheck result;
  std::uint64_t offset = 0;
  for (int control; (control = std::getc(in)) != EOF;) {
    const std::uint64_t at = offset++;
    if (control == SKIP_CONTROL) continue;
    ++result.records;
    const unsigned want = control < SKIP_CONTROL ? static_cast<unsigned>(control) + 1 : 1;
    unsigned have = 0;
    while (have < want && std::getc(in) != EOF) ++have;
    offset += have;
    result.unpacked += control < SKIP_CONTROL ? have : have * static_cast<unsigned>(257 - control);
    if (have < want) {
      result.cut = true;
      result.cut_offset = at;
      result.cut_control = control;
      result.cut_have = have;
      result.cut_want = want;
      break;
    }
  }
  result.read_failed = std::ferror(in) != 0;
  return result;
}

}  // namespace dosinst
