#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/drives/drive_local.h"
#include "platform/host/host_files.h"
#include "platform/programs/host_process.h"
#include "platform/view/program_view.h"
#include "platform/view/view_apply.h"
#include "platform/view/view_layer.h"

namespace dosinst {

namespace {

bool make_dir(const std::string& path) { return ::mkdir(path.c_str(), 0700) == 0; }

// The words that overlay `layer` on its drive's folder.
void overlay_words(const ViewLayer& layer, std::vector<std::string>& words) {
  for (const std::string& w : {std::string("--overlay-src"), layer.lower, std::string("--overlay"),
                               layer.upper, layer.work, layer.lower})
    words.push_back(w);
}

struct Changes {
  char letter;
  std::string upper;
  ViewChanges changes;
};

bool inside(const std::string& path, const std::string& folder) {
  if (folder == "/") return true;
  return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                            path[folder.size()] == '/');
}

// Removes a start's private folder: the overlay leaves each work directory
// without any permission.
void remove_view_dir(const std::string& dir) {
  std::vector<std::string> names;
  host_dir_names(dir, names);
  for (const std::string& name : names)
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".work") == 0)
      ::chmod((dir + "/" + name + "/work").c_str(), 0700);
  remove_tree(dir);
}

// A folder name "PID-XXXXXX" of a dosinst that is no longer running.
bool stale(const std::string& name) {
  const std::size_t dash = name.find('-');
  if (dash == 0 || dash == std::string::npos || dash > 10) return false;
  long pid = 0;
  for (std::size_t i = 0; i < dash; ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
    pid = pid * 10 + (name[i] - '0');
  }
  return pid > 0 && pid != static_cast<long>(::getpid()) && ::kill(static_cast<pid_t>(pid), 0) != 0 &&
         errno == ESRCH;
}

// The user's own folder of views under `base`, made when missing; empty
// when `base` has none that is theirs alone.
std::string views_home(const std::string& base) {
  const std::string home = base + "/dosinst-views-" + std::to_string(::geteuid());
  if (::mkdir(home.c_str(), 0700) != 0 && errno != EEXIST) return "";
  struct stat st;
  if (::lstat(home.c_str(), &st) != 0) return "";
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
    errno = EPERM;  // someone else's, or open to others
    return "";
  }
  std::vector<std::string> names;
  host_dir_names(home, names);
  for (const std::string& name : names)
    if (stale(name)) remove_view_dir(home + "/" + name);
  return home;
}

// A new private folder for one start, apart from the folders `apart`: in
// the first of TMPDIR, /tmp and /var/tmp that lies inside none of them.
// False, with errno set, when it cannot be made there; one that cannot be
// made is never put elsewhere instead.
bool make_view_dir(const std::vector<std::string>& apart, std::string& dir) {
  std::vector<std::string> real;
  for (const std::string& folder : apart) {
    real.push_back(host_real_path(folder));
    if (real.back().empty()) return false;
  }
  std::vector<std::string> bases;
  if (const char* tmp = std::getenv("TMPDIR"); tmp != nullptr && tmp[0] == '/') bases.emplace_back(tmp);
  bases.emplace_back("/tmp");
  bases.emplace_back("/var/tmp");
  for (const std::string& base : bases) {
    const std::string at = host_real_path(base);
    if (at.empty()) return false;
    if (std::any_of(real.begin(), real.end(), [&](const std::string& folder) { return inside(at, folder); }))
      continue;
    // A second try: another dosinst may remove the folder of views, empty, in between.
    for (int attempt = 0; attempt < 2; ++attempt) {
      const std::string home = views_home(at);
      if (home.empty()) return false;
      std::string pattern = home + "/" + std::to_string(::getpid()) + "-XXXXXX";
      if (::mkdtemp(pattern.data()) != nullptr) {
        dir = pattern;
        return true;
      }
      if (errno != ENOENT) return false;
    }
    return false;
  }
  errno = ENOENT;
  return false;
}

}  // namespace

ViewTrial try_program_view(std::string& bwrap) {
  if (!find_executable("bwrap", bwrap)) return ViewTrial::refused;
  ProgramView probe;
  if (!make_program_view(bwrap, {{'C', "/"}}, {}, probe)) return ViewTrial::failed;
  // An overlay of a folder of the probe's own, over nothing of the user's.
  probe.layers[0].lower = probe.dir + "/lower";
  if (!make_dir(probe.layers[0].lower)) {
    drop_program_view(probe);
    return ViewTrial::failed;
  }
  SpawnRequest request;
  request.file = bwrap;
  request.args = program_view_command(probe);
  request.args.push_back("/bin/true");
  char* const no_env[] = {nullptr};
  request.envp = no_env;
  request.input = "/dev/null";
  request.output = probe.dir + "/probe.log";
  const int status = spawn_and_wait(request);
  const int error = errno;
  drop_program_view(probe);
  errno = error;
  return status == 0 ? ViewTrial::works : status == -1 ? ViewTrial::failed : ViewTrial::refused;
}

bool make_program_view(const std::string& bwrap, const std::vector<std::pair<char, std::string>>& drives,
                       const std::vector<std::string>& apart, ProgramView& view) {
  view = ProgramView{};
  if (!make_view_dir(apart, view.dir)) {
    view.dir.clear();
    return false;
  }
  view.bwrap = bwrap;
  for (const auto& [letter, folder] : drives) {
    ViewLayer layer;
    layer.letter = letter;
    layer.lower = folder;
    layer.upper = view.dir + "/" + letter + ".upper";
    layer.work = view.dir + "/" + letter + ".work";
    if (!make_dir(layer.upper) || !make_dir(layer.work)) {
      const int error = errno;
      drop_program_view(view);
      errno = error;
      return false;
    }
    view.layers.push_back(layer);
  }
  return true;
}

std::vector<std::string> program_view_command(const ProgramView& view) {
  // The host as it is, devices included; the program dies with dosinst.
  std::vector<std::string> words = {view.bwrap,   "--bind", "/",    "/",
                                    "--dev-bind", "/dev",   "/dev", "--die-with-parent"};
  // Outer folders first, so that a folder inside another keeps its own
  // access (a disk folder inside a drive's stays read-only).
  struct Mount {
    std::string path;
    std::vector<std::string> words;
  };
  std::vector<Mount> mounts;
  for (const ViewLayer& layer : view.layers) {
    Mount m{layer.lower, {}};
    overlay_words(layer, m.words);
    mounts.push_back(std::move(m));
  }
  for (const std::string& folder : view.read_only) mounts.push_back({folder, {"--ro-bind", folder, folder}});
  auto depth = [](const std::string& path) { return std::count(path.begin(), path.end(), '/'); };
  std::stable_sort(mounts.begin(), mounts.end(),
                   [&](const Mount& a, const Mount& b) { return depth(a.path) < depth(b.path); });
  for (const Mount& m : mounts) words.insert(words.end(), m.words.begin(), m.words.end());
  // The layers are out of the program's sight: what it changes comes only
  // through the overlay.
  words.insert(words.end(), {"--tmpfs", view.dir, "--"});
  return words;
}

bool apply_program_view(const ProgramView& view, Dos& dos, const char* program) {
  // Every layer is read before any is applied: one refusal keeps them all
  // from the drives.
  std::vector<Changes> all;
  for (const ViewLayer& layer : view.layers) {
    const int upper = ::open(layer.upper.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int lower = ::open(layer.lower.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Changes changes{layer.letter, layer.upper, {}};
    ViewRefusal refusal;
    bool read = upper >= 0 && lower >= 0;
    if (!read) refusal.reason = "a view that cannot be read";
    else read = read_view_changes(upper, lower, changes.changes, refusal);
    close_host_fd(upper);
    close_host_fd(lower);
    if (!read) {
      say_view_refusal(layer.letter, refusal, program);
      return false;
    }
    if (!changes.changes.changes.empty()) all.push_back(std::move(changes));
  }
  for (const Changes& changes : all) {
    std::string error;
    std::unique_ptr<LocalDrive> upper = LocalDrive::open(changes.upper, error);
    if (upper == nullptr) {
      say_view_refusal(changes.letter, ViewRefusal{{}, "a view that cannot be read"}, program);
      return false;
    }
    if (!apply_view_changes(dos, changes.letter, *upper, changes.changes, program)) return false;
  }
  return true;
}

void drop_program_view(ProgramView& view) {
  if (view.dir.empty()) return;
  remove_view_dir(view.dir);
  // The user's folder of views goes too once it is empty.
  const std::size_t slash = view.dir.rfind('/');
  if (slash != std::string::npos) ::rmdir(view.dir.substr(0, slash).c_str());
  view = ProgramView{};
}

}  // namespace dosinst
