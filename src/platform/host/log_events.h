// The first and the last line of a run log.
#pragma once

#include "platform/host/host_dos.h"
#include "platform/log/json.h"

namespace dosinst {

// The version, the command line and the machine: drives and disks with their
// labels, the disks that `--set` found (each with the labels the label
// search reports on it and where it comes from), and where each drive of
// `built` (the machine made from `machine`) lies on the host, for undo to
// find them again.
JsonObject start_event(int argc, const char* const* argv, const HostConfig& machine, HostDos& built);
// How the run ended, from its exit status.
JsonObject end_event(int status);

}  // namespace dosinst
