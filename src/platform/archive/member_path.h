// The path of an archive member, checked before anything of it is used:
// relative, no ".." component, no drive letter.
#pragma once

#include <string>

namespace dosinst {

// Cleans `raw` (separators "/" or "\", "." and empty components dropped, a
// trailing separator removed) into `clean`, components joined by "/".
// False with `why` for an empty, absolute or drive-lettered path or one
// with a ".." component.
bool clean_member_path(const std::string& raw, std::string& clean, std::string& why);

}  // namespace dosinst
