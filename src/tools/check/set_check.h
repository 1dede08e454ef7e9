// Checking an installation set without running it: the script and the
// scripts it continues with, read with the installer's own parsing, and the
// files they read looked for on the disks.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/script.h"
#include "platform/dos.h"

namespace dosinst {

// One problem of a script line.
struct Finding {
  std::string file;   // the script as shown
  long line = 0;      // 1-based
  bool error = true;  // else a warning
  std::string text;
};

struct CheckSetup {
  // Labels and the files the commands read are checked only when the disks
  // of the set are given.
  bool disks_given = false;
  // The drives of SET defaults are checked only when drives are given.
  bool drives_given = false;
  // The monitor_table row the display is identified as; none when the user
  // would choose it from the menu.
  std::optional<int> monitor_row;
  // How a script on the disk labelled `label`, named `dos_name` there, is
  // shown in the findings.
  std::function<std::string(const std::string& label, const std::string& dos_name)> shown_name;
};

// A directory question of the set: a SET or SET_PATH line.
struct SetQuestion {
  std::string command;  // SET or SET_PATH
  std::string name;     // upper case
  std::string default_path;
  std::string prompt;
  std::string file;  // the script as shown
  long line = 0;
};

struct CheckResult {
  std::vector<Finding> findings;       // in the order of the run
  std::vector<SetQuestion> questions;  // in the order of the run
  bool disk_prompts = false;           // some line may ask for another disk
  int scripts = 0;                     // scripts read
  int errors() const;
  int warnings() const;
};

// Checks `first`, named `first_dos_name` on the disk in the drive and shown
// as `first_shown`, and every script it continues with. `dos` has the set's
// disks, the first in the drive.
CheckResult check_set(Dos& dos, const CheckSetup& setup, const LineTable& first,
                      const std::string& first_dos_name, const std::string& first_shown);

// "FILE:LINE: error: TEXT" or "FILE:LINE: warning: TEXT".
std::string format_finding(const Finding& finding);

}  // namespace dosinst
