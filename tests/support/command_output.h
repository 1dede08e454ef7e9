// The standard output of a shell command, for the tests that drive tmux.
#pragma once

#include <string>

namespace dosinst::testing {

// Everything `command` (run by /bin/sh) writes to its standard output.
std::string output_of(const std::string& command);

}  // namespace dosinst::testing
