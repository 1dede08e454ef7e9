// The copy-on-write view that a program started on the host runs on: each
// writable folder drive overlaid (bubblewrap's overlay, the drive's folder
// as the lower layer) with an upper and a work directory of its own in a
// private folder of the start, so that nothing the program does reaches a
// drive while it runs. When it has ended, the upper layers are read back
// and applied through the machine the installation sees (view_apply.h);
// when it was ended by a signal they are dropped.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/dos.h"

namespace dosinst {

struct ViewLayer {
  char letter = 'C';
  std::string lower;  // the drive's folder
  std::string upper;
  std::string work;
};

struct ProgramView {
  std::string dir;  // the start's private folder; empty: no view
  std::string bwrap;
  std::vector<ViewLayer> layers;
  std::vector<std::string> read_only;  // folders the program sees write-protected (the disk in the drive)
};

// Whether bubblewrap can make an overlay view on this host (user
// namespaces, unprivileged overlayfs), checked by making one around
// /bin/true; `bwrap` receives the program found along PATH.
bool program_view_works(std::string& bwrap);
// Makes the private folder and the layers for the folder drives `drives`
// (letter, host folder), for the bubblewrap `bwrap`. False, with nothing
// left behind, when they cannot be made.
bool make_program_view(const std::string& bwrap, const std::vector<std::pair<char, std::string>>& drives,
                       ProgramView& view);
// The words that start a program inside the view: bubblewrap with the
// host's whole tree as it is, the drives overlaid, ending in "--" so that
// the program and its arguments follow.
std::vector<std::string> program_view_command(const ProgramView& view);
// Reads every layer and, when none holds what cannot reach its drive,
// applies them all through `dos` as made by `program`; false, with one line
// on standard error, when something was refused or could not be applied.
bool apply_program_view(const ProgramView& view, Dos& dos, const char* program);
// Removes the private folder with the layers.
void drop_program_view(ProgramView& view);

}  // namespace dosinst
