#include "display/driver.h"

#include <string>

#include "display/monitor.h"
#include "engine/words.h"
#include "platform/streams/output.h"
#include "transfer/copy_engine.h"
#include "transfer/disk_label.h"

namespace dosinst {

std::string driver_label(const char* parameters) {
  std::string label;
  next_word(parameters, label);
  return label;
}

namespace {

// The copy of the monitor's driver from the disk of the label the
// parameters begin with.
[[gnu::noinline]] Outcome copy_driver(Dos& dos, CopyEngine& engine, const VarTable& vars,
                                      const DisplayChoice& display, const char* parameters) {
  std::string label = driver_label(parameters);
  if (check_disk_label(dos, label) == Outcome::exit_user) return Outcome::exit_user;

  const char* driver = monitor_table[display.monitor_index].driver_file;
  const char* directory = vars.install_directory().c_str();
  if (!copy_file(dos, engine, driver, directory, driver, CopyMode::COPY_CREATE, true)) {
    say(dos, "\n    Copy error %s -> %s\\%s\n", driver, directory, driver);
    return Outcome::exit_user;
  }
  return Outcome::go_on;
}

}  // namespace

Outcome handle_driver(Dos& dos, CopyEngine& engine, const VarTable& vars, DisplayChoice& display,
                      const char* parameters, long) {
  if (!display.driver_enabled || display.monitor_index < 0 || display.monitor_index >= MONITOR_ROWS)
    return Outcome::go_on;
  display.driver_installed = true;
  // A DRIVER line without a disk label copies nothing: told without taking
  // the label out.
  if (*skip_space(parameters) == '\0') return Outcome::go_on;
  return copy_driver(dos, engine, vars, display, parameters);
}

}  // namespace dosinst
