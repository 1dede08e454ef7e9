// COPY and XCOPY.
#pragma once

#include <cstddef>
#include <string>

#include "engine/command.h"
#include "engine/fields.h"
#include "engine/script_cursor.h"
#include "transfer/copy_engine.h"
#include "vars/var_table.h"

namespace dosinst {

// Field widths of COPY and XCOPY lines.
constexpr std::size_t COPY_NAME_MAX = 99;      // COPY's file name
constexpr std::size_t XCOPY_DEST_MAX = 19;     // XCOPY's destination name
constexpr std::size_t XCOPY_SOURCE_MAX = 255;  // a part's source

struct CopyFields {
  std::string label;
  std::string name;
  bool append = false;  // the option A
};
// The destination name of an XCOPY line.
struct XcopyFields {
  std::string dest_name;
};
// A line of an XCOPY block: its END, or a part.
struct XcopyPart {
  bool end = false;
  std::string label;
  std::string source;
};

// The field checks of COPY, XCOPY and a block line; `target` is the current
// target, which the destination path must fit with the name.
ParsedLine<CopyFields> parse_copy_fields(const char* parameters, const std::string& target);
ParsedLine<XcopyFields> parse_xcopy_fields(const char* parameters, const std::string& target);
ParsedLine<XcopyPart> parse_xcopy_part(const char* text);

Outcome handle_copy(Dos& dos, CopyEngine& engine, const VarTable& vars, const char* parameters, long line);
// Reads the block's part lines through `script`, up to its END line.
Outcome handle_xcopy(Dos& dos, CopyEngine& engine, const VarTable& vars, ScriptCursor& script,
                     const char* parameters, long line);

}  // namespace dosinst
