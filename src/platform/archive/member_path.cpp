/*
 * Splits the path at either separator and rebuilds it from the components that remain, after
 * refusing the forms that are not relative.
 */
#include "platform/archive/member_path.h"

namespace dosinst {

bool clean_member_path(const std::string& raw, std::string& clean, std::string& why) {
  clean.clear();
  if (raw.empty()) {
    why = "an empty path";
    return false;
  }
  if (raw[0] == '/' || raw[0] == '\\') {
    why = "an absolute path";
    return false;
  }
  if (raw.size() >= 2 && raw[1] == ':' &&
      ((raw[0] >= 'A' && raw[0] <= 'Z') || (raw[0] >= 'a' && raw[0] <= 'z'))) {
    why = "a path with a drive letter";
    return false;
  }
  std::size_t start = 0;
  // After a trailing separator start equals size(), where substr still gives an empty part, and
  // that is dropped: "a//./b/" becomes "a/b".
  while (start <= raw.size()) {
    std::size_t end = raw.find_first_of("/\\", start);
    if (end == std::string::npos) end = raw.size();
    const std::string part = raw.substr(start, end - start);
    if (part == "..") {
      why = "a path with '..'";
      return false;
    }
    if (!part.empty() && part != ".") {
      if (!clean.empty()) clean += '/';
      clean += part;
    }
    start = end + 1;
  }
  // Reached by paths such as "." or "./", whose components were all dropped.
  if (clean.empty()) {
    why = "a path that names no member";
    return false;
  }
  return true;
}

}  // namespace dosinst
