// Formatted console output.
#pragma once

#include <string>

#include "platform/dos.h"

namespace dosinst {

// printf-style output to the console. The format is always the program's
// own text; script texts only ever pass as arguments.
void say(Dos& dos, const char* format, ...) __attribute__((format(printf, 2, 3)));
void say_text(Dos& dos, const std::string& text);

// A text read from a disk or an image (a label, an entry's name) as it may
// be printed: each control character, C0 and DEL and the C1 controls in
// their UTF-8 form or as lone bytes, becomes '?', so that no escape
// sequence of the disk reaches the terminal.
std::string shown(const std::string& text);

}  // namespace dosinst
