/*
 * Reports a line with bad parameters and hands back the stopping outcome.
 */
#include "engine/command.h"

#include "platform/streams/output.h"

namespace dosinst {

Outcome bad_parameters(Dos& dos, long line) {
  say(dos, "\n    Line %ld : command parametrs are not valid\n", line);
  return Outcome::stop;
}

}  // namespace dosinst
