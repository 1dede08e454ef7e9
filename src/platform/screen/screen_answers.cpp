/*
 * Converts "screen:" lines to answers and back, plays them against a running program's screen, and
 * turns keyboard keys into answers of the same form. A parsed answer goes to the stepper, which
 * compares only the next one in order with the screen and moves on once its keys are handed out.
 * The recorder works the other way: it groups keys under the row they were typed at, and
 * screen_answer_line writes such a group as a line.
 */
#include "platform/screen/screen_answers.h"

#include <cctype>
#include <string_view>

#include "platform/screen/dos_keys.h"

namespace dosinst {

namespace {

constexpr const char* PREFIX = "screen:";

std::string trimmed(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r')) --end;
  return text.substr(begin, end - begin);
}

// Where the text after the prefix begins, or npos.
std::size_t after_prefix(const std::string& line) {
  std::size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  // PREFIX is lower case, so only the line's characters are folded; "SCREEN:" matches too.
  for (const char* p = PREFIX; *p != '\0'; ++p, ++i)
    if (i >= line.size() || std::tolower(static_cast<unsigned char>(line[i])) != *p) return std::string::npos;
  return i;
}

}  // namespace

bool is_screen_answer_line(const std::string& line) { return after_prefix(line) != std::string::npos; }

bool parse_screen_answer(const std::string& line, ScreenAnswer& out, std::string& error) {
  const std::size_t start = after_prefix(line);
  if (start == std::string::npos) {
    error = "not a screen line";
    return false;
  }
  const std::string rest = line.substr(start);
  // The search runs before any trimming, so "screen: = {Enter}" is still split, at an empty TEXT,
  // and gets the error for that. A later " = " belongs to KEYS: "screen: Total = 5 = 6" waits for
  // "Total" and has the keys "5 = 6".
  const std::size_t eq = rest.find(" = ");
  if (eq == std::string::npos) {
    error = "a screen line is 'screen: TEXT = KEYS'";
    return false;
  }
  out.text = trimmed(rest.substr(0, eq));
  out.keys_text = trimmed(rest.substr(eq + 3));
  if (out.text.empty() || out.keys_text.empty()) {
    error = out.text.empty() ? "a screen line without the TEXT to wait for" : "a screen line without KEYS";
    return false;
  }
  return parse_dos_keys(out.keys_text, out.keys, error);
}

std::string screen_answer_line(const ScreenAnswer& answer) {
  std::string keys = dos_keys_text(answer.keys);
  // Blanks at the ends of the keys would be trimmed away.
  if (!keys.empty() && keys.back() == ' ') keys = keys.substr(0, keys.size() - 1) + "{Space}";
  // For a single blank the step before has already made "{Space}", so it is not replaced twice.
  if (!keys.empty() && keys.front() == ' ') keys = "{Space}" + keys.substr(1);
  return std::string(PREFIX) + " " + answer.text + " = " + keys;
}

bool screen_shows(const std::string& screen_text, const std::string& text) {
  // An empty text would be found in every row.
  if (text.empty()) return false;
  std::size_t begin = 0;
  while (begin <= screen_text.size()) {
    std::size_t end = screen_text.find('\n', begin);
    if (end == std::string::npos) end = screen_text.size();
    if (std::string_view(screen_text).substr(begin, end - begin).find(text) != std::string_view::npos)
      return true;
    begin = end + 1;
  }
  return false;
}

namespace {

// `row` without blanks and box-drawing or block characters (U+2500 to
// U+259F, E2 94 80 to E2 96 9F in UTF-8) at its ends.
std::string prompt_of(const std::string& row) {
  // These characters take three bytes, so the ends move by three, never into the middle of one.
  const auto frame_at = [&](std::size_t i) {
    return i + 3 <= row.size() && static_cast<unsigned char>(row[i]) == 0xE2 &&
           static_cast<unsigned char>(row[i + 1]) >= 0x94 && static_cast<unsigned char>(row[i + 1]) <= 0x96;
  };
  std::size_t begin = 0;
  std::size_t end = row.size();
  for (;;) {
    if (begin < end && row[begin] == ' ') {
      ++begin;
    } else if (frame_at(begin) && begin + 3 <= end) {
      begin += 3;
    } else {
      break;
    }
  }
  for (;;) {
    if (end > begin && row[end - 1] == ' ') {
      --end;
    } else if (end >= begin + 3 && frame_at(end - 3)) {
      end -= 3;
    } else {
      break;
    }
  }
  return row.substr(begin, end - begin);
}

}  // namespace

void KeyboardAnswers::add(const std::vector<std::string>& rows, int cursor_row, const DosKey& key) {
  if (open_) {
    bool others = rows.size() != rows_.size();
    // The row being typed in is left out, since the echo of each key changes it.
    for (std::size_t i = 0; !others && i < rows.size(); ++i) others = i != row_ && rows[i] != rows_[i];
    if (others) open_ = false;
  }
  if (!open_) {
    answers_.push_back(ScreenAnswer{});
    std::size_t row = cursor_row < 0 ? 0 : static_cast<std::size_t>(cursor_row);
    if (!rows.empty() && row >= rows.size()) row = rows.size() - 1;
    while (row > 0 && row < rows.size() && prompt_of(rows[row]).empty()) --row;
    // The text may come from a row above, but row_ keeps the cursor's own row, where the echo
    // appears.
    answers_.back().text = row < rows.size() ? prompt_of(rows[row]) : "";
    row_ = cursor_row < 0 ? 0 : static_cast<std::size_t>(cursor_row);
    open_ = true;
  }
  answers_.back().keys.push_back(key);
  answers_.back().keys_text = dos_keys_text(answers_.back().keys);
  // The next key is compared with the screen at this key, not with the one at the group's start.
  rows_ = rows;
  if (key.ascii < 0x20 || key.ascii == 0x7F) open_ = false;
}

ScreenStep ScreenAnswerer::step(const std::string& text, unsigned long changes, long long now_ms,
                                std::vector<DosKey>& keys) {
  // Each change restarts the settle time: with settle_ms 300, a change at 1000 lets keys out from
  // 1300.
  if (!started_ || changes != changes_) {
    started_ = true;
    changes_ = changes;
    changed_ms_ = now_ms;
    if (last_activity_ms_ < now_ms) last_activity_ms_ = now_ms;
  }
  const bool settled = now_ms - changed_ms_ >= rules_.settle_ms;
  // After an answer the count must move on, or a following answer with the same TEXT would be
  // typed at the screen that was just answered.
  const bool fresh = !typed_ || changes != typed_at_changes_;
  if (next_ < answers_.size() && settled && fresh && screen_shows(text, answers_[next_].text)) {
    keys = answers_[next_].keys;
    ++next_;
    typed_ = true;
    typed_at_changes_ = changes;
    last_activity_ms_ = now_ms;
    return ScreenStep::type;
  }
  // Checked after the match, so an answer that fits at the last moment is still typed.
  if (rules_.unattended && now_ms - last_activity_ms_ >= rules_.idle_ms) return ScreenStep::give_up;
  return ScreenStep::wait;
}

}  // namespace dosinst
