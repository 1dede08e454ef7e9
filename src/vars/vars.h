// SET, SET_PATH and DIR, and the free-space test they share.
#pragma once

#include <cstdint>

#include <string>

#include "engine/command.h"
#include "engine/fields.h"
#include "platform/dos.h"
#include "vars/var_table.h"

namespace dosinst {

constexpr std::size_t SIZE_TEXT_MAX = 19;
constexpr std::size_t DEFAULT_MAX = 99;

// The fields of a SET or SET_PATH line, as written.
struct SetFields {
  std::string size_text;
  std::string name;  // as written; the row holds it upper-cased
  std::string default_path;
  std::string prompt;  // the rest of the line
};
// The fields of a DIR line.
struct DirFields {
  std::string size_text;
  std::string name;  // upper-cased
};

// The field checks of SET, SET_PATH and DIR, made before anything is asked
// or looked up; a full `vars` refuses any further definition.
ParsedLine<SetFields> parse_set_fields(const VarTable& vars, const char* parameters);
ParsedLine<DirFields> parse_dir_fields(const VarTable& vars, const char* parameters);

// SET and SET_PATH, told apart by `kind`. "@" stands for `first_argument`,
// the program's first command-line argument.
Outcome handle_set(Dos& dos, VarTable& vars, const std::string& first_argument, const char* parameters,
                   VarKind kind, long line);
Outcome handle_dir(Dos& dos, VarTable& vars, const char* parameters, long line);

// The decimal value of a size text: an optional sign, then digits up to the
// first other character; 0 when it does not start that way. Values beyond
// the 64-bit range count as the largest or smallest one.
std::int64_t size_value(const char* text);

// Free bytes of drive `drive` (1 = A, ...; 0 = the current drive); 0 for a
// drive that does not exist.
std::int64_t free_bytes(Dos& dos, int drive);

// go_on when the drive of `path` has more than `required` free bytes;
// otherwise the room message and stop.
Outcome check_room(Dos& dos, const char* path, std::int64_t required, long line);

}  // namespace dosinst
