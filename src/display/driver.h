// DRIVER: installing the screen driver of the chosen monitor.
#pragma once

#include "display/monitor.h"
#include "engine/command.h"
#include "transfer/copy_engine.h"
#include "vars/var_table.h"

namespace dosinst {

// Copies the chosen monitor's driver into the install directory; sets
// display.driver_installed.
Outcome handle_driver(Dos& dos, CopyEngine& engine, const VarTable& vars, DisplayChoice& display,
                      const char* parameters, long line);

}  // namespace dosinst
