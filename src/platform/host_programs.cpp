// Starting programs and the command interpreter on the host.
#include "platform/host_dos.h"

namespace dosinst {

int HostDos::start_program(const char*, const char* const*) {
  console_.flush();
  return -1;
}

int HostDos::run_interpreter(const char* const*) {
  console_.flush();
  return -1;
}

}  // namespace dosinst
