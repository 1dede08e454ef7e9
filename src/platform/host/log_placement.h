// Where a run log may lie: never inside a drive, a disk folder or a set
// folder, where the installation it records could write or delete it (or
// the disks it reads would change), nor over a file the machine uses as a
// drive or a disk.
#pragma once

#include <string>

#include "platform/host/host_dos.h"

namespace dosinst {

// Whether the log `log` (and its folder of kept files beside it) lies
// outside every folder that `config` makes a drive, a disk or the set, and
// is none of the image and archive files it makes them of, however either
// path is written: links, "..", a bind mount of the same folder. False, with
// `error` naming the drive, disk or set, when it lies inside one or is one.
bool log_outside_drives(const std::string& log, const HostConfig& config, std::string& error);
// The same for another file that dosinst writes beside the installation,
// `what` naming it in the message ("log", say).
bool file_outside_drives(const std::string& file, const char* what, const HostConfig& config,
                         std::string& error);

}  // namespace dosinst
