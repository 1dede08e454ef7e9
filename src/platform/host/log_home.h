// The recorded installations: the folder where a run's log goes when the
// command line names none, the name each log gets there, and the listing
// of what that folder holds.
#pragma once

#include <string>

#include "platform/host/host_dos.h"

namespace dosinst {

// $XDG_STATE_HOME/dosinst, or $HOME/.local/state/dosinst when that is not
// set (or not an absolute path); empty when neither gives a place.
std::string log_home();

// Makes `home` (mode 0700, its parents as needed); false, with `error` set,
// when it cannot be made or is no folder.
bool make_log_home(const std::string& home, std::string& error);

// The path of a new log in `home` for the installation `config` describes:
// the UTC time and the set's name (the first disk's label, else its
// folder's name), e.g. 20261225T061500Z-DISK1.log. `attempt` > 0 gives
// the same name with a number, for a name that is taken.
std::string log_name(const std::string& home, const HostConfig& config, long long utc_seconds, int attempt);

// The path quoted for a POSIX shell: between single quotes, each quote in it
// as '\''.
std::string shell_quoted(const std::string& path);

// Prints the installations recorded in `home`, newest first, one line each:
// the time, the set, the drives and the log's path. Returns the exit status
// (0; 64 when the folder is there but cannot be read).
int list_recorded_installations(const std::string& home);

}  // namespace dosinst
