/*
 * Prints a failed start's word and reason, flushed before the caller goes on.
 */
#include "platform/programs/program_starter.h"

#include <cstdio>

namespace dosinst {

void say_cannot_start(const std::string& word, const std::string& why) {
  std::fprintf(stderr, "dosinst: %s cannot be started: %s\n", word.c_str(), why.c_str());
  std::fflush(stderr);
}

}  // namespace dosinst
