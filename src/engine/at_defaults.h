// Whether a script has SET or SET_PATH lines whose default is based on the
// first command-line argument ("@" or "@text").
#pragma once

#include "engine/script.h"

namespace dosinst {

bool uses_at_defaults(const LineTable& lines);
// Whether the line `text` is such a SET or SET_PATH line.
bool has_at_default(const char* text);

// The line said on standard error at start when such a script runs without
// that argument.
extern const char* const AT_DEFAULTS_HINT;

}  // namespace dosinst
