// DOSBox runs with its home, its configuration and runtime directories and
// its temporary directory all pointing into a directory of its own, so that
// it neither reads the user's DOSBox configuration nor leaves anything
// behind (SDL and the sound libraries keep files in those places too). Its
// own messages go to a log in that directory: the DOS program's output
// appears on DOSBox's screen, not on standard output.
#include "platform/dosbox/dosbox_run.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/dosbox/dosbox_sandbox.h"
#include "platform/host/host_files.h"
#include "platform/programs/host_process.h"

namespace dosinst {

namespace {

struct PrivateDir {
  std::string path;
  ~PrivateDir() {
    if (!path.empty()) remove_tree(path);
  }
};

bool set_or_empty(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

// The X authority that a window needs: the user's, which their home holds
// unless XAUTHORITY says otherwise; empty when there is none.
std::string xauthority() {
  if (set_or_empty("XAUTHORITY")) return std::getenv("XAUTHORITY");
  if (set_or_empty("HOME")) return std::string(std::getenv("HOME")) + "/.Xauthority";
  return "";
}

// What DOSBox sees of the host in its sandbox for `start`: the drives
// (the disk in the drive read-only), its private directory, itself, and
// the display's socket and authority when it has a window.
SandboxView dosbox_view(const DosboxStart& start, const std::string& dosbox, const std::string& dir,
                        bool display) {
  SandboxView view;
  for (const auto& drive : start.drives) {
    // The disk's image is a copy in the private directory.
    if (drive.image && drive.read_only) continue;
    if (drive.read_only) view.readable.push_back(drive.host_path);
    else if (!drive.view_upper.empty())
      view.overlays.push_back({drive.host_path, drive.view_upper, drive.view_work});
    else view.writable.push_back(drive.host_path);
  }
  view.writable.push_back(dir);
  view.readable.push_back(dosbox);
  if (display) {
    view.optional.push_back("/tmp/.X11-unix");
    if (const std::string authority = xauthority(); !authority.empty()) view.optional.push_back(authority);
  }
  view.start_dir = dir;
  return view;
}

// The process environment with DOSBox's places of its own moved into `dir`
// and SDL told how to show the machine.
std::vector<std::string> dosbox_environment(char* const* process_env, const std::string& dir, bool display) {
  static const char* const moved[] = {
      "HOME",           "TMPDIR",          "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
      "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "SDL_AUDIODRIVER", "XAUTHORITY",    "SDL_VIDEODRIVER"};
  std::vector<std::string> env;
  for (char* const* e = process_env; *e != nullptr; ++e) {
    bool keep = true;
    for (const char* name : moved) {
      const std::size_t n = std::strlen(name);
      if (std::strncmp(*e, name, n) == 0 && (*e)[n] == '=') keep = false;
    }
    if (keep) env.push_back(*e);
  }
  for (const char* name : {"HOME", "TMPDIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                           "XDG_STATE_HOME", "XDG_RUNTIME_DIR"})
    env.push_back(std::string(name) + "=" + dir);
  // Sound is off; no sound server is asked.
  env.push_back("SDL_AUDIODRIVER=dummy");
  if (display) {
    if (const std::string authority = xauthority(); !authority.empty())
      env.push_back("XAUTHORITY=" + authority);
    if (const char* driver = std::getenv("SDL_VIDEODRIVER"); driver != nullptr && driver[0] != '\0')
      env.push_back(std::string("SDL_VIDEODRIVER=") + driver);
  } else {
    env.push_back("SDL_VIDEODRIVER=dummy");
  }
  return env;
}

// The last line that DOSBox wrote to its log: why it stopped, when it did.
std::string last_log_line(const std::string& log) {
  std::ifstream in(log);
  std::string line;
  std::string last;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (!line.empty()) last = line;
  }
  return last;
}

}  // namespace

bool has_display() { return set_or_empty("DISPLAY") || set_or_empty("WAYLAND_DISPLAY"); }

SandboxTrial try_sandbox(const std::string& sandbox) {
  std::string true_program;
  if (!find_executable("true", true_program)) return SandboxTrial::not_started;
  SpawnRequest request;
  request.file = sandbox;
  request.args = sandbox_command(sandbox, SandboxView{}, {true_program});
  request.input = "/dev/null";
  request.output = "/dev/null";
  request.own_group = true;
  int ended_by = 0;
  const int status = spawn_and_wait(request, &ended_by);
  if (ended_by != 0) end_by_signal(ended_by);
  if (status == -1) return SandboxTrial::not_started;
  return status == 0 ? SandboxTrial::works : SandboxTrial::refused;
}

int run_dosbox(const std::string& dosbox, const std::string& sandbox, const DosboxStart& start,
               char* const* process_env, std::string& error, std::vector<std::string>& notes, int& ended_by,
               const DosboxBeside* beside) {
  ended_by = 0;
  const bool display = has_display() && (beside == nullptr || !beside->headless);
  PrivateDir dir;
  if (!make_private_dir("dosinst-dosbox-", dir.path)) {
    error = std::string("no private directory for DOSBox: ") + std::strerror(errno);
    return -1;
  }
  // DOSBox mounts an image only when it may write to it: it gets a copy of
  // the disk in the drive, so that the disk stays as it is.
  DosboxStart shown = start;
  for (auto& drive : shown.drives) {
    if (!drive.image || !drive.read_only) continue;
    const std::string copy = dir.path + "/disk-" + drive.letter + ".img";
    if (!copy_to_new_file(drive.host_path, copy)) {
      error = "cannot copy the disk image for DOSBox";
      return -1;
    }
    drive.host_path = copy;
  }
  if (beside != nullptr && beside->prepare && !beside->prepare(dir.path, shown, error)) return -1;
  std::string text;
  if (!dosbox_config(shown, dir.path, text, error, notes)) return -1;
  const std::string conf = dir.path + "/dosbox.conf";
  {
    // A configuration cut short would start another machine than this one.
    std::ofstream out(conf, std::ios::binary);
    out << text;
    out.close();
    if (out.fail()) {
      error = "cannot write the DOSBox configuration";
      return -1;
    }
  }
  // DOSBox starts in its private directory; its input is empty and its
  // output goes to the log, which only DOSBox writes.
  std::vector<std::string> env = dosbox_environment(process_env, dir.path, display);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  SpawnRequest request;
  request.file = dosbox;
  request.args = {dosbox, "-conf", conf};
  if (!sandbox.empty()) {
    // Inside, DOSBox is bound by its real path: a link to it may lie
    // anywhere.
    const std::string real = host_real_path(dosbox);
    request.file = sandbox;
    request.args =
        sandbox_command(sandbox, dosbox_view(shown, real, dir.path, display), {real, "-conf", conf});
  }
  request.envp = envp.data();
  request.dir = dir.path;
  request.input = "/dev/null";
  request.output = dir.path + "/dosbox.log";
  request.own_group = true;
  int status = -1;
  if (beside == nullptr || !beside->watch) {
    status = spawn_and_wait(request, &ended_by);
  } else {
    Spawned spawned;
    if (spawn_started(request, spawned) == 0) {
      const ProcessId pid = spawned.pid;
      if (spawned.exec_error == 0 && !beside->watch(pid)) kill_process_group(pid);
      status = spawn_waited(spawned, &ended_by);
    }
  }
  if (ended_by != 0) return -1;
  const bool marked = host_file_exists(dir.path + "/" + DOSBOX_STARTED_FILE);
  const bool ran = dosbox_marker_drive(shown) != 0 ? marked : status == 0;
  if (status == -1) {
    error = "DOSBox (" + dosbox + ") cannot be started";
    return -1;
  }
  if (!ran) {
    const std::string why = last_log_line(request.output);
    error = "DOSBox (" + dosbox + ") stopped before the program" + (why.empty() ? "" : ": " + why);
    return -1;
  }
  return 0;
}

}  // namespace dosinst
