// Applying what a started program changed on a folder drive, as read from
// the upper layer of its copy-on-write view (view_changes.h), through the
// machine the installation sees: every change is then a change of the
// installation's own, logged and kept for undo as the script's are.
#pragma once

#include <string>

#include "platform/dos.h"
#include "platform/machine/drive.h"
#include "platform/view/view_changes.h"

namespace dosinst {

// The full DOS path "X:\A\B" of `parts` on drive `letter`.
std::string view_dos_path(char letter, const std::vector<std::string>& parts);

// Prints the one line on standard error that says why nothing of what
// `program` changed on drive `letter` reaches the drive.
void say_view_refusal(char letter, const ViewRefusal& refusal, const char* program);

// Applies `changes` to drive `letter` through `dos`, the new contents read
// from `upper` (a drive whose root is the view's upper directory), each
// change marked as made by `program` (its DOS path). Everything is checked
// before anything is applied: the names (every component a name of the
// drive, a new one a name DOS can hold), the contents (each can be read
// from `upper`) and the free space of the drive against what the writes
// add. When a check fails nothing is applied and one line on standard
// error names the entry and the reason; when applying fails part way, one
// line says so and what was applied stays, in the log. True when every
// change was applied.
bool apply_view_changes(Dos& dos, char letter, Drive& upper, const ViewChanges& changes, const char* program);

}  // namespace dosinst
