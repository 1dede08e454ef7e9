// Starting programs and the command interpreter on the host.
//
// A DOS program path is resolved like every other DOS path, so a program
// never comes from outside its drive's directory. The child inherits
// standard input and output and the process environment as dosinst was
// started with it, and starts in the host directory of the current drive's
// current directory. While the disk in the drive is an image, its files are
// lent as a private host folder for the run.
#pragma once

#include "platform/programs/program_starter.h"

namespace dosinst {

class HostStarter : public ProgramStarter {
 public:
  int start(StartMachine& machine, const ProgramCall& call) override;
};

}  // namespace dosinst
