// One start of DOSBox: a private temporary directory with the configuration
// file, DOSBox run on it and waited for, the directory removed again.
#pragma once

#include <functional>
#include <string>

#include "platform/dosbox/dosbox_config.h"
#include "platform/programs/host_process.h"

namespace dosinst {

// Runs `start` in the DOSBox program `dosbox` and waits for its end;
// `process_env` is dosinst's own environment (a null end), which DOSBox gets
// with its places moved into its private directory. 0 once DOSBox has run
// the command (whatever became of the program); -1, with `error` saying why
// in one line, when it could not be started. `notes` receives what does not
// reach the program as given. DOSBox runs on a leash (see `SpawnRequest`):
// when a signal ended it, -1 with `ended_by` that signal, its private
// directory removed, for the caller to end dosinst with once it has cleaned
// up; else `ended_by` is 0.
// `sandbox` is the bwrap program that DOSBox runs in (see dosbox_sandbox.h);
// empty, it runs without one.
// `beside`, when given, is what runs beside the program (see DosboxBeside).
struct DosboxBeside;
int run_dosbox(const std::string& dosbox, const std::string& sandbox, const DosboxStart& start,
               char* const* process_env, std::string& error, std::vector<std::string>& notes, int& ended_by,
               const DosboxBeside* beside = nullptr);

// What runs beside the program, outside DOSBox (its screen shown in the
// terminal, say).
struct DosboxBeside {
  bool headless = false;  // DOSBox gets no window, even on a display
  // Called with DOSBox's private directory before its configuration is
  // written: puts its files there and its lines into `start`. False, with
  // `error` saying why, stops the start.
  std::function<bool(const std::string& dir, DosboxStart& start, std::string& error)> prepare;
  // Called once DOSBox runs, with its process: returns when DOSBox has
  // ended (without reaping it), or false to have DOSBox ended.
  std::function<bool(ProcessId dosbox)> watch;
};

// Whether the host has a display that a window can show on (DISPLAY or
// WAYLAND_DISPLAY set).
bool has_display();

enum class SandboxTrial {
  works,
  refused,      // bwrap ran and cannot make the sandbox here (user namespaces off, say)
  not_started,  // the host could not start bwrap at all
};

// Whether the bwrap program `sandbox` can make DOSBox's sandbox on this host
// (it needs user namespaces when dosinst does not run as root).
SandboxTrial try_sandbox(const std::string& sandbox);

}  // namespace dosinst
