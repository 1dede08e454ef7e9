// The eleven script commands.
#pragma once

#include <string>

#include "engine/run_state.h"

namespace dosinst {

constexpr std::size_t KEYWORD_MAX = 15;

struct command_entry {
  char keyword[KEYWORD_MAX + 1];
  short code;
};

constexpr int COMMAND_COUNT = 11;
extern const command_entry command_table[COMMAND_COUNT];

// The code of the line's command word (any letter case), or -1. `parameters`
// receives what follows the white space behind the command word.
int lookup_command(const char* line, std::string& parameters);

// Runs the handler of `code` for the current line.
Outcome run_command(RunState& run, int code, const std::string& parameters);

}  // namespace dosinst

namespace dosinst {
// "command parametrs are not valid" for `line`; the installation stops.
Outcome bad_parameters(RunState& run, long line);
}  // namespace dosinst
