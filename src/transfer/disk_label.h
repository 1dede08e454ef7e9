// Making sure the distribution disk in the drive is the one a line names.
#pragma once

#include <cstddef>
#include <string>

#include "engine/command.h"
#include "platform/dos.h"

namespace dosinst {

constexpr std::size_t LABEL_FIELD_MAX = 255;

// The label of the disk in the current drive as the label check reads it,
// upper-cased; empty for none. The search runs as find-first and one
// find-next on the same record, so of two label entries the second wins.
std::string disk_label(Dos& dos);

// Whether the disk in the current drive carries `wanted` (compared after
// upper-casing), by the volume-label search. Asks nothing.
bool disk_has_label(Dos& dos, const std::string& wanted);

// Returns go_on once the disk in the current drive carries `wanted`, or
// exit_user when the user gives up (Esc, or no key can come). `wanted` is
// upper-cased in place.
Outcome check_disk_label(Dos& dos, std::string& wanted);

}  // namespace dosinst
