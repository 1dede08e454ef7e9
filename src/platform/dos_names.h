// DOS file names: the 8.3 cut that DOS applies to every name it creates or
// looks up, and the characters a name may hold.
#pragma once

#include <string>

namespace dosinst {

// `component` as DOS cuts it: the name part, up to the first dot, to 8
// characters, the extension, after that dot, to 3. A component without a
// dot has no extension; a name that begins with a dot ("." and ".."
// included) stays as it is.
std::string dos_cut_name(const std::string& component);

// Whether DOS can create an entry named `component`: not empty, no control
// character, no blank, none of " * + , / : ; < = > ? [ \ ] |, and at most one
// dot, which does not begin the name.
bool dos_name_creatable(const std::string& component);

}  // namespace dosinst
