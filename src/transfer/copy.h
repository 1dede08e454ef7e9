// COPY and XCOPY.
#pragma once

#include <cstddef>

#include "engine/command.h"
#include "engine/script_cursor.h"
#include "transfer/copy_engine.h"
#include "vars/var_table.h"

namespace dosinst {

// Field widths of COPY and XCOPY lines.
constexpr std::size_t COPY_NAME_MAX = 99;      // COPY's file name
constexpr std::size_t XCOPY_DEST_MAX = 19;     // XCOPY's destination name
constexpr std::size_t XCOPY_SOURCE_MAX = 255;  // a part's source

Outcome handle_copy(Dos& dos, CopyEngine& engine, const VarTable& vars, const char* parameters, long line);
// Reads the block's part lines through `script`, up to its END line.
Outcome handle_xcopy(Dos& dos, CopyEngine& engine, const VarTable& vars, ScriptCursor& script,
                     const char* parameters, long line);

}  // namespace dosinst
