// Everything one installation run shares between its commands.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "engine/command.h"
#include "engine/script_cursor.h"
#include "platform/dos.h"
#include "platform/hardware.h"
#include "vars/var_table.h"

namespace dosinst {

constexpr std::size_t IO_BUFFER_SIZE = 16384;
// The longest destination path the copy engine opens.
constexpr std::size_t DEST_PATH_MAX = 200;

// Exit statuses of the program.
constexpr int EXIT_COMPLETE = 0;
constexpr int EXIT_USER = 1;
constexpr int EXIT_STOPPED = 2;

struct RunState {
  RunState(Dos& dos_, Hardware& hardware_, std::string first_argument_)
      : dos(dos_), hardware(hardware_), first_argument(std::move(first_argument_)),
        io_buffer(new char[IO_BUFFER_SIZE]) {}

  Dos& dos;
  Hardware& hardware;
  std::string first_argument;  // empty when the program got none

  ScriptCursor script;

  var_table vars;

  int monitor_index = 0;
  bool driver_enabled = true;
  bool driver_installed = false;

  int dest_handle = -1;  // the destination the copy engine has open
  char dest_path[DEST_PATH_MAX + 1] = {};  // its path, for messages about it
  std::unique_ptr<char[]> io_buffer;

  bool proposal_failed = false;  // a start-up file proposal could not be written
};

}  // namespace dosinst
