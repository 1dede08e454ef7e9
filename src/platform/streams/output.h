// Formatted console output.
#pragma once

#include <string>

#include "platform/dos.h"

namespace dosinst {

// printf-style output to the console. The format is always the program's
// own text; script texts only ever pass as arguments.
void say(Dos& dos, const char* format, ...) __attribute__((format(printf, 2, 3)));
void say_text(Dos& dos, const std::string& text);

}  // namespace dosinst
