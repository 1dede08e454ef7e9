// Starting the programs of EXECUTE and RUN: one interface, with a starter
// for the host (host_starter.h), one for DOSBox (dosbox_starter.h) and one
// that picks between them by `--programs` (program_router.h).
#pragma once

#include <string>

#include "platform/dosbox/dosbox_settings.h"
#include "platform/programs/start_machine.h"

namespace dosinst {

struct ProgramCall {
  // The words as written, argv[0] the program (EXECUTE's program path, RUN's
  // program word); a null end.
  const char* const* argv = nullptr;
  // RUN: a command line for the command interpreter; else a program file.
  bool command_line = false;
  // What argv[0] names, looked up once for every starter (program_call):
  // the absolute DOS path of the file (empty when it names none, see
  // program_files.h), and what that file is.
  std::string file;
  ProgramKind kind = ProgramKind::none;
  // `--programs dosbox`: DOSBox starts it, whatever it is.
  bool all_in_dosbox = false;
};

class ProgramStarter {
 public:
  virtual ~ProgramStarter() = default;
  // Starts `call` on `machine` and waits for its end: the status it
  // returned, or -1 when it could not be started.
  virtual int start(StartMachine& machine, const ProgramCall& call) = 0;
};

// Why a program path that names no file cannot be started.
inline constexpr const char* NO_PROGRAM_FILE = "there is no such program file on its drive";

// The one line on standard error of a start that failed: "dosinst: WORD
// cannot be started: WHY".
void say_cannot_start(const std::string& word, const std::string& why);

}  // namespace dosinst
