// The top level of an installation: load the script, choose the monitor,
// run the lines, write the proposals.
#pragma once

#include "engine/run_state.h"

namespace dosinst {

constexpr const char* START_SCRIPT = "install.txt";

// Runs the whole installation and returns the program's exit status.
int run_installation(RunState& run);
// The same for a caller that has already put the start script into
// `run.script` (with restart()), `loaded` being what that load returned.
int run_loaded_installation(RunState& run, bool loaded);
// Runs the script's lines from the next one to the end: EXIT_COMPLETE when
// each went on, else the status a line ended the installation with.
// Memory that runs out in a line is that line's memory message, and the
// installation stops.
int run_script_lines(RunState& run);

}  // namespace dosinst
