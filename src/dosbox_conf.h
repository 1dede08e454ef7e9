// --dosbox-conf: the DOSBox configuration written after a complete
// installation, which starts the installed software with `dosbox -conf`.
#pragma once

#include <string>

#include "engine/run_state.h"
#include "platform/host/host_dos.h"

namespace dosinst {

// Before the installation: whether `file` can be such a configuration, that
// is, lies outside the drives and disks of `config` and every drive of
// `dos` is one DOSBox mounts as it is. False, with `error` saying why.
bool dosbox_conf_possible(HostDos& dos, const HostConfig& config, const std::string& file,
                          std::string& error);

// After it: writes the configuration `file` when `status` says that the
// installation is complete, and says on standard error why not otherwise.
// Returns the program's status: EXIT_STOPPED for a configuration that could
// not be written, `status` else.
int write_dosbox_conf(HostDos& dos, RunState& run, const HostConfig& config, const std::string& file,
                      int status);

}  // namespace dosinst
