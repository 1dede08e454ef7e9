// Reading the upper layer of a copy-on-write view of a folder drive, on the
// host: an overlay whose lower layer is the drive's folder and whose upper
// directory received everything a program wrote.
#pragma once

#include <string>
#include <vector>

#include "platform/view/view_changes.h"

namespace dosinst {

// The changes the upper directory `upper_fd` holds over the drive folder
// `lower_fd` (both open directory descriptors; neither is closed). True
// with `out` in applying order; false, with `refusal` naming the first
// entry that cannot reach a DOS drive, when any cannot: a link, a special
// file, a new name that DOS cannot hold, or more than the limits allow.
bool read_view_changes(int upper_fd, int lower_fd, ViewChanges& out, ViewRefusal& refusal);

// Opens for reading the file that `parts` names in the upper directory
// `upper_fd`, no link followed anywhere; -1 when it is not a regular file
// there. The caller closes it.
int open_view_file(int upper_fd, const std::vector<std::string>& parts);

}  // namespace dosinst
