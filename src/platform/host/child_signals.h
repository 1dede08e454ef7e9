// Interrupts while a child program runs: dosinst ignores SIGINT and SIGQUIT
// until the child ends, so that a Ctrl+C reaches the child alone, and the
// child starts with them as dosinst found them (ignored stays ignored,
// anything else is the default).
#pragma once

#include <signal.h>

namespace dosinst {

// How SIGINT and SIGQUIT were handled before `ignore_interrupts`.
struct HeldInterrupts {
  struct sigaction old_int {};
  struct sigaction old_quit {};
};

inline HeldInterrupts ignore_interrupts() {
  HeldInterrupts held;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGINT, &ignore, &held.old_int);
  ::sigaction(SIGQUIT, &ignore, &held.old_quit);
  return held;
}

// In dosinst once the child has ended.
inline void restore_interrupts(const HeldInterrupts& held) {
  ::sigaction(SIGINT, &held.old_int, nullptr);
  ::sigaction(SIGQUIT, &held.old_quit, nullptr);
}

// In the child between fork and exec: async-signal-safe.
inline void reset_interrupts_in_child(const HeldInterrupts& held) {
  struct sigaction child_action {};
  sigemptyset(&child_action.sa_mask);
  child_action.sa_handler = held.old_int.sa_handler == SIG_IGN ? SIG_IGN : SIG_DFL;
  ::sigaction(SIGINT, &child_action, nullptr);
  child_action.sa_handler = held.old_quit.sa_handler == SIG_IGN ? SIG_IGN : SIG_DFL;
  ::sigaction(SIGQUIT, &child_action, nullptr);
}

}  // namespace dosinst
