#include "display/driver.h"

#include <string>

#include "display/monitor.h"
#include "engine/words.h"
#include "platform/streams/output.h"
#include "transfer/copy.h"
#include "transfer/disk_label.h"

namespace dosinst {

Outcome handle_driver(RunState& run, const char* parameters, long) {
  if (!run.driver_enabled || run.monitor_index < 0 || run.monitor_index >= MONITOR_ROWS) return Outcome::go_on;
  run.driver_installed = true;
  const char* p = parameters;
  std::string label;
  if (!next_word(p, label)) return Outcome::go_on;
  if (check_disk_label(run.dos, label) == Outcome::exit_user) return Outcome::exit_user;

  const char* driver = monitor_table[run.monitor_index].driver_file;
  const char* directory = run.vars.install_directory();
  if (copy_file(run, driver, directory, driver, COPY_CREATE, true) != 0) {
    say(run.dos, "\n    Copy error %s -> %s\\%s\n", driver, directory, driver);
    return Outcome::exit_user;
  }
  return Outcome::go_on;
}

}  // namespace dosinst
