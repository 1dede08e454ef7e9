// Taking back an installation from its run log.
#pragma once

#include <string>

namespace dosinst {

// Puts the drives back as they were before the installation that `log_file`
// records: files it created are removed when they still hold what it wrote,
// files it replaced, appended to or deleted come back from the folder of
// kept files, directories it created are removed when empty. Prints one line
// for each thing it does or leaves; returns the exit status: 0 when
// everything is as it was, 1 otherwise, 64 when the log cannot be read.
int undo_installation(const std::string& log_file);

}  // namespace dosinst
