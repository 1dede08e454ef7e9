// A DOS program's screen during an installation: whether DOSBox shows it in
// a window or dosinst in the terminal, the screen-matched answers of the run
// and what the keyboard answered, for --save-answers.
#pragma once

#include <string>
#include <vector>

#include "platform/dosbox/dosbox_run.h"
#include "platform/screen/screen_answers.h"

namespace dosinst {

enum class ScreenPlace {
  automatic,  // the window on a display, else the terminal
  window,
  terminal,
};

// "window" or "terminal"; false for anything else.
bool parse_screen_place(const std::string& text, ScreenPlace& place);

struct ProgramScreenSettings {
  ScreenPlace place = ScreenPlace::automatic;
  long idle_ms = 60000;  // --program-idle
  bool unattended = false;
  int terminal_in = 0;   // the keyboard
  int terminal_out = 1;  // where the screen is drawn
};

// How one start with the screen in the terminal went.
enum class ScreenRun {
  ended,    // DOSBox ran the program to its end
  gave_up,  // unattended, the program waited for an answer there is not; DOSBox was ended
};

class ProgramScreen {
 public:
  // `answers`: the screen lines of the answers file, in file order.
  ProgramScreen(ProgramScreenSettings settings, std::vector<ScreenAnswer> answers)
      : settings_(settings), remaining_(std::move(answers)) {}

  // Whether dosinst links the program's screen: on a terminal whose
  // DOSBox has no window (no display, or the terminal chosen), and, off a
  // terminal, in an unattended run that has screen answers (no drawing then).
  bool linked() const;

  // What run_dosbox is given beside the program `word` for one start; `ended`
  // tells afterwards how it went. The ProgramScreen must outlive it.
  DosboxBeside beside(const std::string& word, ScreenRun& ended);

  // The screen answers this run used and typed, in order, as an answers
  // file's lines would replay them.
  const std::vector<ScreenAnswer>& given() const { return given_; }

 private:
  bool drawn() const;  // the screen is drawn and the keyboard read
  ProgramScreenSettings settings_;
  std::vector<ScreenAnswer> remaining_;
  std::vector<ScreenAnswer> given_;
};

}  // namespace dosinst
