// DRIVER: installing the screen driver of the chosen monitor.
#pragma once

#include <string>

#include "display/monitor.h"
#include "engine/command.h"
#include "transfer/copy_engine.h"
#include "vars/var_table.h"

namespace dosinst {

// The disk label of a DRIVER line; empty when the line has none (DRIVER
// then copies nothing).
std::string driver_label(const char* parameters);

// Copies the chosen monitor's driver into the install directory; sets
// display.driver_installed.
Outcome handle_driver(Dos& dos, CopyEngine& engine, const VarTable& vars, DisplayChoice& display,
                      const char* parameters, long line);

}  // namespace dosinst
