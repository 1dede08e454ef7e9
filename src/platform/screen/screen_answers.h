// Screen-matched answers: lines `screen: TEXT = KEYS` of an answers file,
// and the rule that types them while a DOS program runs unattended.
//
// The lines are taken in file order, each once: the next one is typed as
// soon as the program's screen shows its TEXT (anywhere in one row, exactly
// as written) and has stayed unchanged for a moment, so that the program is
// waiting for the keys; after it, the one that follows waits for the screen
// to change first. With `--unattended`, a screen that has not changed for
// the idle time while the next answer does not match (or none is left)
// ends the program.
#pragma once

#include <string>
#include <vector>

#include "platform/screen/link_protocol.h"

namespace dosinst {

struct ScreenAnswer {
  std::string text;       // what the screen shows
  std::string keys_text;  // the keys as written
  std::vector<DosKey> keys;
  long line = 0;
};

// Whether `line` is a screen line: "screen:" (any case) after optional blanks.
bool is_screen_answer_line(const std::string& line);

// Parses a screen line: TEXT and KEYS are split at the first " = ", each
// without the blanks around it; a blank that is to be typed at either end
// of KEYS is written {Space}. False, with `error` saying why, for a line
// without " = ", an empty TEXT or KEYS, or keys that cannot be typed.
bool parse_screen_answer(const std::string& line, ScreenAnswer& out, std::string& error);

// The line that parse_screen_answer reads back as `answer`.
std::string screen_answer_line(const ScreenAnswer& answer);

struct ScreenRules {
  long settle_ms = 300;  // how long a matching screen stays unchanged before its keys are typed
  long idle_ms = 60000;  // --program-idle
  bool unattended = false;
};

enum class ScreenStep {
  wait,     // nothing to do yet
  type,     // type these keys
  give_up,  // unattended, and the screen waits for an answer there is not
};

class ScreenAnswerer {
 public:
  ScreenAnswerer(std::vector<ScreenAnswer> answers, ScreenRules rules)
      : answers_(std::move(answers)), rules_(rules) {}

  // What to do at `now_ms` with the screen showing `text` after `changes`
  // changes (the screen's change count). For `type`, `keys` are the keys.
  ScreenStep step(const std::string& text, unsigned long changes, long long now_ms,
                  std::vector<DosKey>& keys);

  // Keys were typed at the keyboard: the program is not idle.
  void typed(long long now_ms) { last_activity_ms_ = now_ms; }

  std::size_t answered() const { return next_; }

 private:
  std::vector<ScreenAnswer> answers_;
  ScreenRules rules_;
  std::size_t next_ = 0;
  bool started_ = false;
  unsigned long changes_ = 0;
  long long changed_ms_ = 0;
  long long last_activity_ms_ = 0;
  bool typed_ = false;
  unsigned long typed_at_changes_ = 0;
};

// Answers from the keys typed at the keyboard, for --save-answers: a group
// of keys ends at a key that is not a character (Enter, Esc, Tab, cursor and
// function keys) or when the screen changes outside the row being typed in
// (a menu that took one key); its TEXT is the row the cursor was in when the
// group began (the nearest one above that is not blank), without the blanks
// and box-drawing characters at its ends.
class KeyboardAnswers {
 public:
  // A key typed while the screen showed `rows` (screen_rows) with the
  // cursor in `cursor_row`.
  void add(const std::vector<std::string>& rows, int cursor_row, const DosKey& key);
  const std::vector<ScreenAnswer>& answers() const { return answers_; }

 private:
  std::vector<ScreenAnswer> answers_;
  bool open_ = false;
  std::size_t row_ = 0;
  std::vector<std::string> rows_;
};

// Whether one row of `screen_text` (rows joined by line feeds) holds `text`.
bool screen_shows(const std::string& screen_text, const std::string& text);

}  // namespace dosinst
