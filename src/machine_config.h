// The host machine that a command line describes.
#pragma once

#include "cli.h"
#include "platform/host/host_dos.h"

namespace dosinst {

HostConfig machine_config(const CommandLine& line);

}  // namespace dosinst
