/*
 * Turns KEY=VALUE text into an Answers record and writes such text back for a later run.
 * load_answers reads the file whole and hands it to parse_answers, which sorts each line into a
 * screen answer or a keyed entry and stops at the first fault. saved_answers_text goes the other
 * way; the `used` marks, set elsewhere between parsing and saving, decide which entries of the
 * file it keeps.
 */
#include "platform/console/answers.h"

#include <sstream>

#include "platform/dos_path.h"
#include "platform/host/host_files.h"

namespace dosinst {

namespace {

// Changes only the ASCII letters A to Z; other bytes stay as they are, whatever the locale.
std::string lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Expects a value already trimmed and lower-cased: "A" is refused here. So is an empty value,
// which lets monitor_key of the console read the first character.
bool is_monitor_key(const std::string& value) {
  if (value == "other" || value == "exit") return true;
  return value.size() == 1 && ((value[0] >= '0' && value[0] <= '9') || (value[0] >= 'a' && value[0] <= 'c'));
}

// The fault of a reserved key's value, or empty when the value is one it takes.
std::string reserved_fault(const std::string& key, const std::string& value) {
  if (key == ANSWER_CREATE || key == ANSWER_IBM)
    return value == "yes" || value == "no" ? "" : "expected yes or no";
  if (key == ANSWER_MONITOR)
    return is_monitor_key(value) ? "" : "expected a menu key 0-9, a-c, other or exit";
  if (key == ANSWER_DISKS) return value == "auto" ? "" : "expected auto";
  return "";
}

bool is_reserved(const std::string& key) {
  return key == ANSWER_CREATE || key == ANSWER_IBM || key == ANSWER_MONITOR || key == ANSWER_DISKS;
}

}  // namespace

// The comparison is exact, so the caller passes the key in upper case. The pointer leads into
// `entries` and goes stale when that vector grows.
Answer* Answers::find(const char* key) {
  for (Answer& answer : entries)
    if (answer.key == key) return &answer;
  return nullptr;
}

// Empties `out` first; after a fault it still holds the entries read before the bad line.
bool parse_answers(const std::string& file, const std::string& text, Answers& out, std::string& error) {
  out.file = file;
  out.entries.clear();
  out.screen.clear();
  // A byte order mark is no part of the first key.
  const std::string bom = "\xEF\xBB\xBF";
  std::istringstream lines(text.compare(0, bom.size(), bom) == 0 ? text.substr(bom.size()) : text);
  std::string raw;
  long number = 0;
  while (std::getline(lines, raw)) {
    ++number;
    // getline removes only the LF of a CR LF ending.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    auto fail = [&](const std::string& fault) {
      error = file + ":" + std::to_string(number) + ": " + fault;
      return false;
    };
    const auto nul = raw.find('\0');
    if (nul != std::string::npos) {
      const std::string before = trimmed(raw.substr(0, nul));
      if (!before.empty() && before[0] == '#') continue;
      // A NUL ends the answer, as it ends every text the installer keeps;
      // a key that holds one names no question.
      if (before.find('=') == std::string::npos) return fail("the key holds a NUL byte");
      raw.erase(nul);
    }
    const std::string line = trimmed(raw);
    if (line.empty() || line[0] == '#') continue;
    // Tested before the split at '=': taken as a keyed entry, `screen: TEXT = KEYS` would be
    // refused for the blank in its key.
    if (is_screen_answer_line(line)) {
      ScreenAnswer answer;
      std::string fault;
      if (!parse_screen_answer(line, answer, fault)) return fail(fault);
      answer.line = number;
      out.screen.push_back(answer);
      continue;
    }
    const auto eq = line.find('=');
    if (eq == std::string::npos) return fail("expected KEY=VALUE");
    Answer answer;
    answer.key = dos_upper(trimmed(line.substr(0, eq)));
    // Blanks after '=' stay in the value of a row's key: `DIR = C:\X` gives " C:\X". Those at the
    // end of the line are already trimmed.
    answer.value = line.substr(eq + 1);
    answer.line = number;
    if (answer.key.empty() || answer.key.find_first_of(" \t") != std::string::npos)
      return fail("expected KEY=VALUE");
    if (is_reserved(answer.key)) {
      answer.value = lower(trimmed(answer.value));
      const std::string fault = reserved_fault(answer.key, answer.value);
      if (!fault.empty()) return fail(lower(answer.key) + ": " + fault);
    }
    // The key is in upper case by now, so `dir=` after `DIR=` counts as given again.
    if (const Answer* earlier = out.find(answer.key.c_str()))
      return fail("key '" + answer.key + "' given again (first on line " + std::to_string(earlier->line) +
                  ")");
    out.entries.push_back(answer);
  }
  return true;
}

// With DIR=C:\A used from the file and DIR=D:\B typed, the result has DIR=D:\B at the file entry's
// place; typed keys the file did not supply follow behind.
std::string saved_answers_text(const Answers& file, const std::vector<Answer>& typed,
                               const std::vector<ScreenAnswer>& screen) {
  std::vector<Answer> all;
  for (const Answer& answer : file.entries)
    if (answer.used) all.push_back(answer);
  for (const Answer& answer : typed) {
    bool replaced = false;
    for (Answer& known : all)
      if (known.key == answer.key) {
        known.value = answer.value;
        replaced = true;
      }
    if (!replaced) all.push_back(answer);
  }
  std::string text = "# dosinst answers\n";
  // Nothing is put after '=', since a blank there would be read back as part of a path.
  for (const Answer& answer : all)
    text += (is_reserved(answer.key) ? lower(answer.key) : answer.key) + "=" + answer.value + "\n";
  for (const ScreenAnswer& answer : screen) text += screen_answer_line(answer) + "\n";
  return text;
}

// `out` is changed only once the file has been read; the other cases set `error` and break to the
// false at the end.
bool load_answers(const std::string& path, Answers& out, std::string& error) {
  std::string text;
  switch (read_regular_file(path, ANSWERS_MAX, text)) {
    case WholeRead::done: return parse_answers(path, text, out, error);
    case WholeRead::directory:
    case WholeRead::not_regular: error = "answers file '" + path + "' is not a regular file"; break;
    case WholeRead::too_large: error = "answers file '" + path + "' is larger than 1 MiB"; break;
    case WholeRead::cannot_open:
    case WholeRead::failed: error = "cannot read answers file '" + path + "'"; break;
  }
  return false;
}

}  // namespace dosinst
