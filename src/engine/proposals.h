// The proposals for the DOS start-up files, written at the end of a run.
#pragma once

#include "display/monitor.h"
#include "platform/dos.h"
#include "vars/var_table.h"

namespace dosinst {

// Writes config.new and autoexec.new into the install directory; false when
// one of them could not be written (it has been reported).
bool write_config_proposals(Dos& dos, const VarTable& vars, const DisplayChoice& display);

// Whether a run with these install variables proposes start-up files: one
// of them is set by SET or SET_PATH.
bool makes_proposals(const VarTable& vars);
// The text of autoexec.new, lines ending in "\n", as the machine's
// environment and the display choice now give it (only meaningful when
// makes_proposals).
std::string autoexec_proposal(Dos& dos, const VarTable& vars, const DisplayChoice& display);

}  // namespace dosinst
