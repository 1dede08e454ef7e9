// The copy-on-write view that a started program runs on: each writable
// folder drive overlaid (bubblewrap's overlay, the drive's folder as the
// lower layer) with an upper and a work directory of its own in a private
// folder of the start, so that nothing the program does reaches a drive
// while it runs. A program on the host gets the view from the words that
// program_view_command gives; DOSBox gets the layers in its sandbox. When
// the program has ended, the upper layers are read back and applied through
// the machine the installation sees (view_apply.h); when it did not end by
// itself they are dropped.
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

enum class ViewTrial {
  works,
  refused,  // no bubblewrap, or it cannot make an overlay here (user namespaces, unprivileged overlayfs)
  failed,   // the trial itself could not be made (errno says why)
};

// Whether bubblewrap can make an overlay view on this host, tried by making
// one around /bin/true; `bwrap` receives the program found along PATH.
ViewTrial try_program_view(std::string& bwrap);
// Makes the private folder and the layers for the folder drives `drives`
// (letter, host folder), for the bubblewrap `bwrap`. The private folder
// lies in a folder of the user's own (mode 0700) in TMPDIR, /tmp or
// /var/tmp, the first that is inside none of the folders `apart` (the
// drives' and the disks': a program would see its own upper layer there);
// the folders that a killed dosinst left in it are removed first. False,
// with errno set and nothing left behind, when they cannot be made.
bool make_program_view(const std::string& bwrap, const std::vector<std::pair<char, std::string>>& drives,
                       const std::vector<std::string>& apart, ProgramView& view);
// The words that start a program on the host inside the view: bubblewrap
// with the host's whole tree as it is, the drives overlaid, the private
// folder hidden, ending in "--" so that the program and its arguments
// follow.
std::vector<std::string> program_view_command(const ProgramView& view);
// Reads every layer and, when none holds what cannot reach its drive,
// applies them all through `dos` as made by `program`; false, with one line
// on standard error, when something was refused or could not be applied.
bool apply_program_view(const ProgramView& view, Dos& dos, const char* program);
// Removes the private folder with the layers.
void drop_program_view(ProgramView& view);

}  // namespace dosinst
