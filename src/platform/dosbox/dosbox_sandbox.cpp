#include "platform/dosbox/dosbox_sandbox.h"

#include <algorithm>

namespace dosinst {

const char* const SANDBOX_PACKAGE = "bubblewrap";

namespace {

// The system's own folders: programs, libraries and the dynamic loader. On
// a merged /usr the others are links into it, which a bind follows.
const char* const SYSTEM_DIRS[] = {"/usr", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32"};

struct Bind {
  std::string path;
  std::vector<std::string> words;
};

std::size_t depth(const std::string& path) {
  return static_cast<std::size_t>(std::count(path.begin(), path.end(), '/'));
}

}  // namespace

std::vector<std::string> sandbox_command(const std::string& bwrap, const SandboxView& view,
                                         const std::vector<std::string>& command) {
  std::vector<std::string> args = {bwrap,
                                   // Killed with dosinst's leash: the sandbox's process dies with bwrap.
                                   "--die-with-parent",
                                   // No terminal to push keys into; no other process, user or host
                                   // name to see. The network stays, for the loopback that a serial port
                                   // of DOSBox may use.
                                   "--new-session", "--unshare-all", "--share-net", "--proc", "/proc",
                                   "--dev", "/dev"};
  for (const char* dir : SYSTEM_DIRS) {
    args.insert(args.end(), {"--ro-bind-try", dir, dir});
  }
  std::vector<Bind> binds;
  for (const auto& path : view.writable) binds.push_back({path, {"--bind", path, path}});
  for (const auto& o : view.overlays)
    binds.push_back({o.path, {"--overlay-src", o.path, "--overlay", o.upper, o.work, o.path}});
  for (const auto& path : view.readable) binds.push_back({path, {"--ro-bind", path, path}});
  for (const auto& path : view.optional) binds.push_back({path, {"--ro-bind-try", path, path}});
  // Parents first: a disk folder inside a drive's folder stays read-only.
  std::stable_sort(binds.begin(), binds.end(),
                   [](const Bind& a, const Bind& b) { return depth(a.path) < depth(b.path); });
  for (const auto& bind : binds) args.insert(args.end(), bind.words.begin(), bind.words.end());
  if (!view.start_dir.empty()) args.insert(args.end(), {"--chdir", view.start_dir});
  args.push_back("--");
  args.insert(args.end(), command.begin(), command.end());
  return args;
}

}  // namespace dosinst
