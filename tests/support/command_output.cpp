/*
 * Runs a command through popen() and collects its output in blocks until none is left; a failed
 * popen() gives "".
 */
#include "support/command_output.h"

#include <cstdio>

namespace dosinst::testing {

std::string output_of(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  return out;
}

}  // namespace dosinst::testing
