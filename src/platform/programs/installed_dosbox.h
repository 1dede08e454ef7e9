// The DOSBox configuration that starts what an installation left: its
// drives as DOSBox mounts them, and the lines of its autoexec.new.
#pragma once

#include <string>

#include "platform/programs/start_machine.h"

namespace dosinst {

// The configuration text for `dosbox -conf`: every drive of `machine` but
// the disk drive (the distribution disks are not needed once installed),
// the commands of `autoexec` (the text of autoexec.new), then `directory`
// (the install directory; empty: none) made current. False, with `error`
// saying why in one line, when DOSBox cannot mount a drive as it is.
bool installed_dosbox_config(StartMachine& machine, const std::string& machine_type,
                             const std::string& autoexec, const std::string& directory, std::string& text,
                             std::string& error);

}  // namespace dosinst
