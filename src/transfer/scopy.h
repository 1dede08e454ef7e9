// SCOPY: unpacking run-length packed files into the current target.
#pragma once

#include <cstddef>
#include <string>

#include "engine/command.h"
#include "engine/fields.h"
#include "vars/var_table.h"

namespace dosinst {

constexpr std::size_t SCOPY_SOURCE_MAX = 99;     // the source, also with "@" expanded
constexpr std::size_t SCOPY_DEST_NAME_MAX = 19;  // the destination name

struct ScopyFields {
  std::string label;
  std::string source;  // as written
  std::string dest_name;
  std::string source_path;  // the source, "@" expanded to `target`
};
// The field checks of SCOPY, "@" expanded with `target`, the current target.
ParsedLine<ScopyFields> parse_scopy_fields(const char* parameters, const std::string& target);

Outcome handle_scopy(Dos& dos, const VarTable& vars, const char* parameters, long line);

// Unpacks `source_path` into `target`\`dest_name`. True when the source has
// been unpacked to its end; false when it has not: a file that cannot be
// opened (nothing is printed), or a destination that is the source itself,
// a failed write or a failed read (each reported).
bool unpack_file(Dos& dos, const char* target, const char* source_path, const char* dest_name);

}  // namespace dosinst
