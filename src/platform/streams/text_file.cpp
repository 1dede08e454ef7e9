/*
 * Expands line feeds to DOS line ends in memory, then writes the result in one call.
 */
#include "platform/streams/text_file.h"

namespace dosinst {

std::string dos_text(const std::string& text) {
  std::string out;
  // Room for one line feed in eight characters; more make it grow.
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

bool write_text(Dos& dos, int handle, const std::string& text) {
  const std::string out = dos_text(text);
  return dos.write_file(handle, out.data(), out.size()) == static_cast<long>(out.size());
}

}  // namespace dosinst
