// Where a run log may lie: never inside a drive or a disk folder, where the
// installation it records could write or delete it.
#pragma once

#include <string>

#include "platform/host/host_dos.h"

namespace dosinst {

// Whether the log `log` (and its folder of kept files beside it) lies
// outside every folder that `config` makes a drive or a disk, however either
// path is written: links, "..", a bind mount of the same folder. False, with
// `error` naming the drive or disk, when it lies inside one.
bool log_outside_drives(const std::string& log, const HostConfig& config, std::string& error);

}  // namespace dosinst
