// The monitor table and the user's confirmation or choice of monitor.
#pragma once

#include "platform/dos.h"
#include "platform/hardware.h"

namespace dosinst {

constexpr int MONITOR_ROWS = 11;
constexpr int MONITOR_OTHER = 11;
constexpr int MONITOR_EXIT = 12;

struct MonitorEntry {
  const char* driver_file;
  const char* display_name;  // padded with blanks to 27 characters
};

extern const MonitorEntry monitor_table[MONITOR_ROWS];

// The monitor chosen at start and what DRIVER did with it.
struct DisplayChoice {
  int monitor_index = 0;       // a monitor_table row, or MONITOR_OTHER
  bool driver_enabled = true;  // cleared by the choice "Other monitor"
  bool driver_installed = false;
};

// Sets display.monitor_index to the row identified or to the user's choice
// 0..11, and clears display.driver_enabled on "Other monitor". False when
// the program is to end with exit status 1.
bool choose_monitor(Dos& dos, Hardware& hardware, DisplayChoice& display);
// Asks whether the computer is IBM compatible; true for yes.
bool ask_ibm_compatible(Dos& dos);
void beep(Dos& dos);
// The name the monitor line shows for a choice 0..11.
const char* monitor_display_name(int monitor_index);

}  // namespace dosinst
