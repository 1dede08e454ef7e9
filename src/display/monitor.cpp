/*
 * Settles which monitor the installation is for. choose_monitor() takes a detected row without
 * asking; failing that, it asks about compatibility and then shows a menu built from the table.
 * The result goes into the DisplayChoice, which DRIVER reads later to pick the file to copy.
 */
#include "display/monitor.h"

#include "display/identify.h"
#include "platform/streams/output.h"

namespace dosinst {

// The row order is a contract: detect_monitor() returns these indexes, and the menu shows them as
// the hexadecimal digits to press.
const MonitorEntry monitor_table[MONITOR_ROWS] = {
    {"ravix.com", "Monochrome VGA             "},  {"ravix.com", "Color VGA                  "},
    {"telum.com", "Monochrome EGA             "},  {"telum.com", "Color EGA                  "},
    {"dorva.com", "Monochrome CGA             "},  {"minok.com", "Hercules graphics card     "},
    {"minok.com", "Hercules graphics card plus"},  {"minok.com", "Hercules incolor card      "},
    {"dorva.com", "CGA                        "},  {"sabeto.com", "MCGA color                 "},
    {"sabeto.com", "MCGA mono                  "},
};

namespace {
constexpr const char* OTHER_MONITOR_NAME = "Other monitor              ";
}

const char* monitor_display_name(int monitor_index) {
  if (monitor_index >= 0 && monitor_index < MONITOR_ROWS) return monitor_table[monitor_index].display_name;
  return OTHER_MONITOR_NAME;
}

void beep(Dos& dos) { dos.write_out("\a", 1); }

bool ask_ibm_compatible(Dos& dos) {
  say(dos, "  BIOS undefined\n  This computer is IBM compatible? (Y/N) >");
  for (;;) {
    dos.discard_input();
    dos.question_asked(Question{QuestionKind::ibm, ""});
    const int key = dos.read_key();
    if (key == 'Y' || key == 'y') {
      say(dos, "\n");
      return true;
    }
    // KEY_NONE counts as a no, so the loop does not go on asking when no key is to be had.
    if (key == 'N' || key == 'n' || key == KEY_NONE) return false;
  }
}

bool choose_monitor(Dos& dos, Hardware& hardware, DisplayChoice& display) {
  if (const std::optional<int> row = detect_monitor(hardware)) {
    display.monitor_index = *row;
    return true;
  }
  if (!ask_ibm_compatible(dos)) return false;
  say(dos, "\n  Monitor: undefined\n\n  Select your monitor type:\n\n");
  for (int i = 0; i < MONITOR_ROWS; ++i) say(dos, "    %x   %s\n", i, monitor_table[i].display_name);
  say(dos, "    %x   %s\n", MONITOR_OTHER, "Other monitor");
  say(dos, "    %x   %s\n", MONITOR_EXIT, "Exit");
  say(dos, "\n  Make your choice (0 - %x) :", MONITOR_EXIT);
  int key;
  int value;
  for (;;) {
    dos.discard_input();
    dos.question_asked(Question{QuestionKind::monitor, ""});
    key = dos.read_key();
    if (key == KEY_NONE) return false;
    if (key >= 'a' && key <= 'z') key = key - 'a' + 'A';
    if (key >= '0' && key <= '9') {
      value = key - '0';
      break;
    }
    // Letters go on from 10: b becomes B and 11, Other monitor; C is 12, Exit; D would be 13 and
    // gets a beep.
    if (key >= 'A' && key <= 'Z' && key - 'A' + 10 <= MONITOR_EXIT) {
      value = key - 'A' + 10;
      break;
    }
    beep(dos);
  }
  const char echo = static_cast<char>(key);
  dos.write_out(&echo, 1);
  // Exit returns before display is touched; Other monitor stores 11, which is no table row, so the
  // driver is switched off with it.
  if (value == MONITOR_EXIT) return false;
  if (value == MONITOR_OTHER) display.driver_enabled = false;
  display.monitor_index = value;
  return true;
}

}  // namespace dosinst
