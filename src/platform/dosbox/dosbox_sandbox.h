// The sandbox DOSBox runs in (bubblewrap, `bwrap`): DOSBox sees the system's
// programs and libraries read-only, the folder drives (writable, or through
// a copy-on-write view) and its private folder writable, the disk in the drive read-only, the display when it
// has a window, and nothing else of the host, so that a MOUNT of another host folder finds nothing.
#pragma once

#include <string>
#include <vector>

namespace dosinst {

// The Debian package that provides bwrap.
extern const char* const SANDBOX_PACKAGE;

// A folder shown through a copy-on-write overlay: the folder as the lower
// layer, the changes made inside going to `upper` (`work` the overlay's
// own), neither of which is shown.
struct SandboxOverlay {
  std::string path;
  std::string upper;
  std::string work;
};

// What DOSBox is shown of the host.
struct SandboxView {
  std::vector<std::string> writable;     // folders it may change: the folder drives, its private folder
  std::vector<SandboxOverlay> overlays;  // folders it changes through a view: the folder drives then
  std::vector<std::string> readable;     // paths it may only read: the disk in the drive, DOSBox itself
  std::vector<std::string>
      optional;           // paths it reads when they are there: the display's socket and authority
  std::string start_dir;  // where it starts; empty: the sandbox's root
};

// The command line that runs `command` (element 0 a path that the view
// shows) inside the sandbox of `view`, by the program `bwrap`. Every host
// path is shown at the same path inside; a path below another is bound
// after it, so that it keeps its own access.
std::vector<std::string> sandbox_command(const std::string& bwrap, const SandboxView& view,
                                         const std::vector<std::string>& command);

}  // namespace dosinst
