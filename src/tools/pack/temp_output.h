// The temporary file a pack writes before it takes the output's place: made,
// renamed and removed with the signals held back, so that a signal that
// ends the program always finds it named and removes it.
#pragma once

#include <string>

namespace dosinst {

// Removes the temporary file, when there is one, on every signal that can
// be caught and would end the program; then the signal ends it. Signals
// that are ignored stay ignored.
void remove_temp_on_signals();

// Makes a new temporary file from `templ` (ending in "XXXXXX", replaced by
// its name); its descriptor, or -1 with errno set.
int make_temp(std::string& templ);
// Renames the temporary file `temp` to `output`; false with errno set.
bool rename_temp(const std::string& temp, const std::string& output);
// Removes the temporary file `temp`.
void remove_temp(const std::string& temp);

}  // namespace dosinst
