// The link between dosinst and the resident program SCRLINK in DOSBox:
// dosinst listens on a port of 127.0.0.1, DOSBox's COM1 connects to it as
// a null-modem cable, and SCRLINK (loaded before the program) proves with
// the token from its command line that it is the one dosinst started.
//
// To show a program's screen in the terminal, the start of DOSBox:
//   1. open_screen_link(link) before DOSBox is started;
//   2. writes SCRLINK.COM into DOSBox's private directory
//      (write_resident_program);
//   3. puts screen_serial_line(link) into the [serial] section in place of
//      "serial1=disabled", screen_autoexec_load(letter, link) into
//      [autoexec] while the private directory is mounted at `letter`, and
//      SCREEN_AUTOEXEC_CLEAR right before the program's own command;
//   4. starts DOSBox and, instead of waiting for it, runs
//      run_screen_session(link, pid, ...), which returns once DOSBox has
//      ended (it does not reap it) or the unattended program gave up (the
//      caller then ends DOSBox).
#pragma once

#include <string>
#include <vector>

#include "platform/programs/host_process.h"
#include "platform/screen/screen_answers.h"
#include "platform/screen/text_screen.h"

namespace dosinst {

// The file name of the resident program.
extern const char* const RESIDENT_PROGRAM;

// Whether this build holds the resident program (it needs nasm to build).
bool resident_program_available();

// Writes the resident program into `dir` as RESIDENT_PROGRAM. False, with
// `error` saying why, when it could not.
bool write_resident_program(const std::string& dir, std::string& error);

class ScreenLink {
 public:
  ScreenLink() = default;
  ScreenLink(const ScreenLink&) = delete;
  ScreenLink& operator=(const ScreenLink&) = delete;
  ~ScreenLink();

  // Listens on a free port of 127.0.0.1 and draws a fresh token. False,
  // with `error` saying why, when no port could be had.
  bool open(std::string& error);

  int port() const { return port_; }
  const std::string& token() const { return token_; }
  int listen_fd() const { return listen_fd_; }

 private:
  int listen_fd_ = -1;
  int port_ = 0;
  std::string token_;
};

// The [serial] line that connects DOSBox's COM1 to the link.
std::string screen_serial_line(const ScreenLink& link);

// The [autoexec] line that loads the resident program from the drive
// `letter`, where its directory is mounted.
std::string screen_autoexec_load(char letter, const ScreenLink& link);

// The [autoexec] line right before the program's own command: it clears
// DOSBox's messages off the screen that the program starts with.
extern const char* const SCREEN_AUTOEXEC_CLEAR;

struct ScreenSessionOptions {
  int terminal_in = -1;     // the keyboard, -1 for none; put in raw mode while the session runs
  int terminal_out = -1;    // where the screen is drawn, -1 for nowhere
  long connect_ms = 10000;  // how long DOSBox may take to connect
};

enum class ScreenEnding {
  program_ended,  // DOSBox ended (before SCRLINK greeted, too: a program that ends at once)
  gave_up,        // unattended: the screen waited for an answer there is not
  no_link,        // DOSBox runs, but SCRLINK did not greet within connect_ms
};

struct ScreenSessionResult {
  ScreenEnding ending = ScreenEnding::program_ended;
  std::string last_screen;  // the screen as text (screen_text)
  bool graphics = false;    // the last screen was in a graphics mode
  // What was typed at the keyboard, one answer for each group of keys (a
  // group ends at a key that is not a character, or when the screen
  // changes beyond the row being typed in), TEXT the row the cursor was in.
  std::vector<ScreenAnswer> typed;
};

// Runs the link while the DOSBox process `child` runs: draws the screen,
// sends the keyboard's keys and the answers' keys. It never reaps `child`.
ScreenSessionResult run_screen_session(ScreenLink& link, ProcessId child, const ScreenSessionOptions& options,
                                       ScreenAnswerer& answerer);

}  // namespace dosinst
