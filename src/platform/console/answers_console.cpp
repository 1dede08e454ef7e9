/*
 * Answers the installer's reads from the answers file where it can. question_asked notes the
 * coming question, and the next read_line or read_key looks up its entry, once. With no entry, the
 * read goes to the keyboard, whose reply is recorded for saving, or meets the end of input. The
 * question must therefore be reported before its read; output passes straight to the host.
 */
#include "platform/console/answers_console.h"

#include <cstdio>

#include "platform/dos.h"
#include "platform/dos_path.h"

namespace dosinst {

namespace {

// Null for a path question, whose key is the row's name in `subject`; callers deal with that kind
// before they use the result as a key.
const char* key_of(const Question& question) {
  switch (question.kind) {
    case QuestionKind::create: return ANSWER_CREATE;
    case QuestionKind::ibm: return ANSWER_IBM;
    case QuestionKind::monitor: return ANSWER_MONITOR;
    case QuestionKind::disk: return ANSWER_DISKS;
    case QuestionKind::path: break;
  }
  return nullptr;
}

// The menu key that a monitor answer stands for.
int monitor_key(const std::string& value) {
  // "other" and "b" both give 'B', "exit" and "c" both give 'C'; a digit stands for itself.
  if (value == "other") return 'B';
  if (value == "exit") return 'C';
  const char c = value[0];
  return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

}  // namespace

AnswersConsole::AnswersConsole(Console& host, Answers& answers, bool keyboard)
    : host_(host), answers_(answers), keyboard_(keyboard) {}

void AnswersConsole::write(const char* data, std::size_t count) { host_.write(data, count); }

void AnswersConsole::flush() { host_.flush(); }

void AnswersConsole::question_asked(const Question& question) {
  // The label is remembered only while the same disk is asked for again at once. Another question
  // in between clears it, so the disk can be put in again later.
  if (question.kind != QuestionKind::disk || question.subject != inserted_) inserted_.clear();
  expected_ = question;
  expecting_ = true;
}

const Answer* AnswersConsole::answer_for_expected() {
  if (!expecting_) return nullptr;
  // One report covers one read; a further read without a new question passes the file by.
  expecting_ = false;
  Answer* answer = nullptr;
  if (expected_.kind == QuestionKind::path) {
    // A question asked again after the file's answer was refused goes to the
    // keyboard: the same answer would only be refused again.
    if (expected_.again) {
      unanswered_ = true;
      asked_ = expected_;
      return nullptr;
    }
    answer = answers_.find(dos_upper(expected_.subject).c_str());
    // Stored even when null, so that refused_answer cannot blame an earlier row's answer. It
    // points into the entries of `answers_`, which must not grow or move during the run.
    path_given_ = answer;
  } else {
    answer = answers_.find(key_of(expected_));
  }
  if (answer != nullptr) answer->used = true;
  unanswered_ = answer == nullptr;
  asked_ = expected_;
  return answer;
}

// Clearing `unanswered_` ends the recording for this question, so keys read after the reply do not
// alter it.
void AnswersConsole::record(const std::string& key, const std::string& value) {
  unanswered_ = false;
  for (Answer& known : typed_)
    if (known.key == key) {
      known.value = value;
      return;
    }
  Answer answer;
  answer.key = key;
  answer.value = value;
  typed_.push_back(answer);
}

void AnswersConsole::record_line(const std::string& line) {
  if (unanswered_ && asked_.kind == QuestionKind::path) record(dos_upper(asked_.subject), line);
}

// A key that is no answer, such as 'X' at a yes or no question, leaves `unanswered_` set, and the
// next key can still be recorded.
void AnswersConsole::record_key(int key) {
  if (!unanswered_) return;
  const int upper = key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key;
  switch (asked_.kind) {
    case QuestionKind::create:
    case QuestionKind::ibm:
      if (upper == 'Y' || upper == 'N') record(key_of(asked_), upper == 'Y' ? "yes" : "no");
      break;
    case QuestionKind::monitor:
      // Stored in the form the parser takes: 'B' becomes "b", which monitor_key turns back into
      // 'B'.
      if ((upper >= '0' && upper <= '9') || (upper >= 'A' && upper <= 'C'))
        record(ANSWER_MONITOR, std::string(1, static_cast<char>(upper >= 'A' ? upper - 'A' + 'a' : upper)));
      break;
    case QuestionKind::disk:
      // One entry serves all disk prompts when the saved file is replayed.
      if (key == '\r') record(ANSWER_DISKS, "auto");
      break;
    case QuestionKind::path: break;
  }
}

// Has to run before answer_for_expected, which would use up the expected question and report it as
// unanswered.
const Answer* AnswersConsole::refused_answer() {
  if (keyboard_ || !expecting_ || expected_.kind != QuestionKind::path || !expected_.again) return nullptr;
  if (path_given_ == nullptr || path_given_->key != dos_upper(expected_.subject)) return nullptr;
  expecting_ = false;
  return path_given_;
}

bool AnswersConsole::read_line(std::string& line) {
  if (const Answer* refused = refused_answer()) {
    // No keyboard can answer instead: the file's answer is given again and
    // the input ends, so that the installation stops on it instead of
    // taking the default.
    host_.flush();
    std::fprintf(stderr, "dosinst: %s:%ld: the answer to '%s' was refused\n", answers_.file.c_str(),
                 refused->line, refused->key.c_str());
    line = refused->value;
    host_.write(line.data(), line.size());
    return false;
  }
  if (const Answer* answer = answer_for_expected()) {
    line = answer->value;
    // Shown as if it had been typed.
    host_.write(line.data(), line.size());
    host_.write("\n", 1);
    return true;
  }
  if (keyboard_) {
    const bool read = host_.read_line(line);
    // A line cut short by the end of input is not recorded.
    if (read) record_line(line);
    return read;
  }
  line.clear();
  return false;
}

void AnswersConsole::discard() {
  // Without a keyboard the host's input is left alone.
  if (keyboard_) host_.discard();
}

int AnswersConsole::read_key() {
  const QuestionKind kind = expected_.kind;
  if (const Answer* answer = answer_for_expected()) {
    switch (kind) {
      case QuestionKind::create:
      case QuestionKind::ibm: return answer->value == "yes" ? 'Y' : 'N';
      case QuestionKind::monitor: return monitor_key(answer->value);
      case QuestionKind::disk:
        host_.flush();
        // The finder already reported this disk, yet it is asked for again. Another Enter could
        // repeat the same refusal without end, so Esc is returned.
        if (!inserted_.empty()) {
          std::fprintf(stderr, "dosinst: %s: disk \"%s\" was put in, but the label check still refuses it\n",
                       answers_.file.c_str(), expected_.subject.c_str());
          return KEY_ESC;
        }
        // The finder is tested first because calling an empty std::function throws.
        if (disk_finder_ && disk_finder_(expected_.subject)) {
          inserted_ = expected_.subject;
          return '\r';
        }
        std::fprintf(stderr, "dosinst: %s: disk \"%s\" is not in the set\n", answers_.file.c_str(),
                     expected_.subject.c_str());
        return KEY_ESC;
      // A path cannot be given as one key, so the read goes on to the keyboard or the end of
      // input.
      case QuestionKind::path: break;
    }
  }
  if (keyboard_) {
    const int key = host_.read_key();
    record_key(key);
    return key;
  }
  return KEY_NONE;
}

// Useful only after the run, since entries are marked as their questions are read. Screen answers
// are not looked at.
void AnswersConsole::report_unused() {
  for (const Answer& answer : answers_.entries)
    if (!answer.used)
      std::fprintf(stderr, "dosinst: %s:%ld: '%s' answered no question of the run\n", answers_.file.c_str(),
                   answer.line, answer.key.c_str());
}

}  // namespace dosinst
