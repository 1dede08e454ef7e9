// The file that a program path names on the DOS machine, looked up once
// for a start.
#pragma once

#include <string>

#include "platform/programs/program_starter.h"
#include "platform/programs/start_machine.h"

namespace dosinst {

// The absolute DOS path (`X:\DIR\NAME.EXT`, names as the drive holds them)
// of the file that the program path `path` names, tried as
// program_candidates says; false when it names none.
bool find_dos_file(StartMachine& machine, const char* path, std::string& dos_path);

// `argv` as a call, its program looked up on `machine`.
ProgramCall program_call(StartMachine& machine, const char* const* argv, bool command_line);

}  // namespace dosinst
