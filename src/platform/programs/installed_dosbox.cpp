/*
 * Builds DOSBox configuration text from a machine's drives and a batch text split into lines; a
 * refusal from dosbox_machine ends it early, through `error`.
 */
#include "platform/programs/installed_dosbox.h"

#include <vector>

#include "platform/dosbox/dosbox_config.h"
#include "platform/programs/dosbox_starter.h"

namespace dosinst {

bool installed_dosbox_config(StartMachine& machine, const std::string& machine_type,
                             const std::string& autoexec, const std::string& directory, std::string& text,
                             std::string& error) {
  std::string refusal;
  DosboxStart start = dosbox_machine(machine, machine_type, refusal);
  if (!refusal.empty()) {
    error = refusal;
    return false;
  }
  const std::vector<StartDrive> drives = machine.start_drives();
  std::vector<DosboxDrive> kept;
  // Index i must mean the same drive in both lists, since disk_drive is read from one and the
  // entry kept from the other.
  for (std::size_t i = 0; i < drives.size() && i < start.drives.size(); ++i)
    if (!drives[i].disk_drive) kept.push_back(start.drives[i]);
  start.drives = std::move(kept);

  std::vector<std::string> lines;
  std::string line;
  for (const char c : autoexec) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  // The last line needs no newline: "A\r\nB" gives "A" and "B".
  if (!line.empty()) lines.push_back(line);
  return dosbox_user_config(start, lines, directory, text, error);
}

}  // namespace dosinst
