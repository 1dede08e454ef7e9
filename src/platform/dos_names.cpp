#include "platform/dos_names.h"

#include <algorithm>
#include <cstring>

namespace dosinst {

std::string dos_cut_name(const std::string& component) {
  const auto dot = component.find('.');
  // "." and "..", and any other name that begins with a dot, have no name
  // part to keep: such a name stays as written (and cannot be created).
  if (dot == 0) return component;
  if (dot == std::string::npos) return component.substr(0, 8);
  std::string extension = component.substr(dot + 1);
  // The extension ends where a further dot would begin another one.
  extension = extension.substr(0, extension.find('.'));
  std::string cut = component.substr(0, std::min<std::size_t>(dot, 8));
  if (!extension.empty()) cut += "." + extension.substr(0, 3);
  return cut;
}

bool dos_name_creatable(const std::string& component) {
  if (component.empty() || component[0] == '.') return false;
  int dots = 0;
  for (const unsigned char c : component) {
    if (c < 0x20 || c == 0x7F || c == ' ') return false;
    if (std::strchr("\"*+,/:;<=>?[\\]|", c) != nullptr) return false;
    if (c == '.' && ++dots > 1) return false;
  }
  return true;
}

}  // namespace dosinst
