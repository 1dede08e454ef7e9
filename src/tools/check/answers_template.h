// dosinst-check --answers-template: an answers file for the set, with a key
// for every question a run that takes every default asks.
#pragma once

#include <optional>
#include <string>

#include "tools/check/set_check.h"

namespace dosinst {

// The answers file for the questions `result` found, in the order of the
// run: each directory question's variable with an empty value (the
// script's default), its question and default as comments; create, disks,
// ibm and monitor where the run asks them. `monitor_row` is the display
// identified, none when the run shows the monitor menu.
std::string answers_template(const CheckResult& result, std::optional<int> monitor_row);

}  // namespace dosinst
