// The proposals for the DOS start-up files, written at the end of a run.
#pragma once

#include "engine/run_state.h"

namespace dosinst {

// Writes config.new and autoexec.new into the install directory; sets
// run.proposal_failed when one could not be written.
void write_config_proposals(RunState& run);

}  // namespace dosinst
