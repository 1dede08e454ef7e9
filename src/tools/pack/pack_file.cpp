/*
 * Derives a default output name from a host path, taking both the extension and the letter case
 * from the last component alone.
 */
#include "tools/pack/pack_file.h"

#include <cctype>

namespace dosinst {

std::string packed_name(const std::string& input) {
  const std::size_t slash = input.rfind('/');
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = input.rfind('.');
  // A leading dot starts no extension, nor does one in a directory: a.d/.rc becomes a.d/.rc.pak.
  const std::size_t stem_end = dot != std::string::npos && dot > base ? dot : input.size();
  bool small = false;
  bool capital = false;
  for (std::size_t k = base; k < input.size(); ++k) {
    const auto c = static_cast<unsigned char>(input[k]);
    small = small || std::islower(c);
    capital = capital || std::isupper(c);
  }
  return input.substr(0, stem_end) + (small && !capital ? ".pak" : ".PAK");
}

}  // namespace dosinst
