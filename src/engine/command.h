// What every command handler shares: how a line ends, and the message for
// parameters that are not valid.
#pragma once

#include "platform/dos.h"

namespace dosinst {

// How a command line ends.
enum class Outcome {
  go_on,      // the next line runs
  stop,       // the installation stops; its message has been printed
  exit_user,  // the program ends with exit status 1
};

// "command parametrs are not valid" for the script line numbered `line`;
// the installation stops.
Outcome bad_parameters(Dos& dos, long line);

}  // namespace dosinst
