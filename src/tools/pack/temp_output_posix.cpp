#include "tools/pack/temp_output.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace dosinst {

namespace {

// What the handlers see: only set while every signal is held back.
char temp_name[4096 + 1];
volatile sig_atomic_t temp_named = 0;

void on_ending_signal(int sig) {
  if (temp_named) ::unlink(temp_name);
  temp_named = 0;
  // The handler was reset to the default: the signal, held back until the
  // handler returns, then ends the program as it would have.
  ::raise(sig);
}

// Signals whose default is not to end the program, and those that cannot
// be caught.
bool leaves_program_running(int sig) {
  switch (sig) {
    case SIGKILL:
    case SIGSTOP:
    case SIGCHLD:
    case SIGCONT:
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU:
    case SIGURG:
    case SIGWINCH: return true;
    default: return false;
  }
}

// Holds every signal back while it lives.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &saved_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t saved_;
};

}  // namespace

void remove_temp_on_signals() {
  for (int sig = 1; sig < NSIG; ++sig) {
    if (leaves_program_running(sig)) continue;
    struct sigaction previous {};
    if (sigaction(sig, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
    struct sigaction act {};
    act.sa_handler = on_ending_signal;
    sigfillset(&act.sa_mask);
    act.sa_flags = SA_RESETHAND;
    sigaction(sig, &act, nullptr);  // fails for the numbers the C library keeps for itself
  }
}

int make_temp(std::string& templ) {
  if (templ.size() >= sizeof temp_name) {
    errno = ENAMETOOLONG;
    return -1;
  }
  SignalsHeld held;
  const int fd = ::mkstemp(templ.data());
  if (fd >= 0) {
    std::memcpy(temp_name, templ.c_str(), templ.size() + 1);
    temp_named = 1;
  }
  return fd;
}

bool rename_temp(const std::string& temp, const std::string& output) {
  SignalsHeld held;
  if (::rename(temp.c_str(), output.c_str()) != 0) return false;
  temp_named = 0;
  return true;
}

void remove_temp(const std::string& temp) {
  SignalsHeld held;
  ::unlink(temp.c_str());
  temp_named = 0;
}

}  // namespace dosinst
