#include "platform/programs/program_router.h"

#include <cstdio>
#include <string>

namespace dosinst {

int ProgramRouter::start(StartMachine& machine, const ProgramCall& call) {
  const std::string word = call.argv[0];
  const bool names_file = !call.file.empty();
  const bool dos_program = call.dos_program;
  last_in_dosbox_ = true;
  switch (mode_) {
    case ProgramsMode::host:
      if (!dos_program) break;
      std::fprintf(stderr,
                   "dosinst: %s is a DOS program, which the host cannot start: use --programs auto to start "
                   "it in DOSBox\n",
                   word.c_str());
      std::fflush(stderr);
      return -1;
    case ProgramsMode::automatic:
      if (dos_program) return dosbox_.start(machine, call);
      break;
    case ProgramsMode::dosbox:
      // A program file that is not there cannot be started, in DOSBox or
      // anywhere; a command line may name a command of the interpreter.
      if (!names_file && !call.command_line) return -1;
      return dosbox_.start(machine, call);
  }
  last_in_dosbox_ = false;
  return host_.start(machine, call);
}

}  // namespace dosinst
