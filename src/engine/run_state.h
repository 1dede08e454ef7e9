// Everything one installation run keeps from line to line, by concern.
#pragma once

#include <string>
#include <utility>

#include "display/monitor.h"
#include "engine/script_cursor.h"
#include "platform/dos.h"
#include "platform/hardware.h"
#include "transfer/copy_engine.h"
#include "vars/var_table.h"

namespace dosinst {

// Exit statuses of the program.
constexpr int EXIT_COMPLETE = 0;
constexpr int EXIT_USER = 1;
constexpr int EXIT_STOPPED = 2;

struct RunState {
  RunState(Dos& dos_, Hardware& hardware_, std::string first_argument_)
      : dos(dos_), hardware(hardware_), first_argument(std::move(first_argument_)) {}

  Dos& dos;
  Hardware& hardware;
  std::string first_argument;  // empty when the program got none

  ScriptCursor script;
  VarTable vars;
  DisplayChoice display;
  CopyEngine copy;
};

}  // namespace dosinst
