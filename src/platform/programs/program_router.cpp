#include "platform/programs/program_router.h"

#include <cstdio>
#include <string>

namespace dosinst {

// What a DOS machine runs runs in DOSBox under `auto`: DOS programs, DOS
// batch files and command lines; a host program (ELF, or a "#!" script,
// named by EXECUTE or as RUN's program word) runs on the host.
int ProgramRouter::start(StartMachine& machine, const ProgramCall& call) {
  const std::string word = call.argv[0];
  last_in_dosbox_ = true;
  switch (mode_) {
    case ProgramsMode::host:
      if (call.kind != ProgramKind::dos_program) break;
      std::fprintf(stderr,
                   "dosinst: %s is a DOS program, which the host cannot start: use --programs auto to start "
                   "it in DOSBox\n",
                   word.c_str());
      std::fflush(stderr);
      return -1;
    case ProgramsMode::automatic:
      if (call.kind == ProgramKind::host_program) break;
      if (call.command_line || call.kind == ProgramKind::dos_program || call.kind == ProgramKind::dos_batch)
        return dosbox_.start(machine, call);
      last_in_dosbox_ = false;
      say_cannot_start(word, call.kind == ProgramKind::none
                                 ? NO_PROGRAM_FILE
                                 : "it is neither a DOS program (.com, .exe, .bat) nor a host program (an "
                                   "ELF executable or a script whose first line begins with #!)");
      return -1;
    case ProgramsMode::dosbox:
      // A program file that is not there cannot be started, in DOSBox or
      // anywhere; a command line may name a command of the interpreter.
      if (call.kind == ProgramKind::none && !call.command_line) {
        say_cannot_start(word, NO_PROGRAM_FILE);
        return -1;
      }
      {
        ProgramCall forced = call;
        forced.all_in_dosbox = true;
        return dosbox_.start(machine, forced);
      }
  }
  last_in_dosbox_ = false;
  return host_.start(machine, call);
}

}  // namespace dosinst
