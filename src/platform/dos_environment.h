// The environment of the DOS machine, kept apart from the process
// environment: what the installer reads and changes, and what programs
// started in the emulator see. It is built as the machine would have it after
// booting: from the SET and PATH lines of drive C:'s AUTOEXEC.BAT, then the
// variables given on the command line.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace dosinst {

// Variables in the order they were first set.
struct DosEnvironment {
  std::vector<std::pair<std::string, std::string>> entries;
};

// The value of `name`, matched exactly; null when it is not set.
const std::string* env_find(const DosEnvironment& env, const std::string& name);
// Sets or replaces `name`, which keeps its place.
void env_set(DosEnvironment& env, const std::string& name, const std::string& value);
void env_erase(DosEnvironment& env, const std::string& name);

// Applies the SET NAME=VALUE and PATH VALUE / PATH=VALUE lines of a batch
// file's text to `env`, in file order: words in any case, an '@' before the
// word allowed, names upper-cased, "%NAME%" in a value replaced by that
// variable's value so far ("%%" is one '%'); a SET or PATH with an empty
// value ("PATH ;" included) removes the variable. Every other line is ignored;
// nothing is run. The text ends at a Ctrl-Z.
void env_apply_autoexec(DosEnvironment& env, const std::string& text);

// Splits a command-line NAME=VALUE; false when there is no '=' or no name.
// The name is upper-cased.
bool env_parse_assignment(const std::string& text, std::string& name, std::string& value);

// The process environment, `NAME=VALUE` strings with a null end, names as
// they are.
DosEnvironment env_from_process(const char* const* envp);

}  // namespace dosinst
