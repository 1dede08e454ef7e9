// The monitor table and the user's confirmation or choice of monitor.
#pragma once

#include "engine/run_state.h"

namespace dosinst {

constexpr int MONITOR_ROWS = 11;
constexpr int MONITOR_OTHER = 11;
constexpr int MONITOR_EXIT = 12;

struct monitor_entry {
  char driver_file[14];
  char display_name[30];  // padded with blanks to 27 characters
};

extern const monitor_entry monitor_table[MONITOR_ROWS];

// Result of ask_ibm_compatible besides a row.
constexpr int IBM_CONFIRMED = -1;
constexpr int IBM_DENIED = -2;

// The row found, or the user's choice 0..11; -1 when the program is to end
// with exit status 1. Clears run.driver_enabled on "Other monitor".
int choose_monitor(RunState& run);
int ask_ibm_compatible(RunState& run);
void beep(Dos& dos);
// The name the monitor line shows for a choice 0..11.
const char* monitor_display_name(int monitor_index);

}  // namespace dosinst
