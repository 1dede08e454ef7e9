/*
 * Asks for a directory and returns only an answer that can be used. prompt_path shows the question
 * and reads a line, check_path judges it, and path_form first settles what the text alone and the
 * drive can tell. A refused answer leads back to the question; the end of the input breaks that
 * loop.
 */
#include "vars/path_prompt.h"

#include "platform/dos_path.h"
#include "platform/streams/output.h"

namespace dosinst {

namespace {

// The prompt text as a format whose only conversions are "%s" (the default)
// and "%%"; any other "%" is printed as it stands.
void print_prompt(Dos& dos, const char* prompt, const std::string& default_path) {
  std::string out;
  for (const char* p = prompt; *p != '\0'; ++p) {
    if (*p == '%' && p[1] == 's') {
      out += default_path;
      ++p;
    } else if (*p == '%' && p[1] == '%') {
      out += '%';
      ++p;
    } else {
      out += *p;
    }
  }
  say_text(dos, out);
}

}  // namespace

bool drive_is_valid(Dos& dos, char letter) { return dos.drive_valid(drive_prefix(letter).c_str()); }

PathForm path_form(Dos& dos, const std::string& answer) {
  if (!has_drive_prefix(answer)) return PathForm::no_drive;
  const char letter = answer[0];
  // Tested before validity, so the current drive is reported as such even where it would also pass
  // as a valid one.
  if (drive_number(letter) == dos.current_drive()) return PathForm::current_drive;
  if (!drive_is_valid(dos, letter)) return PathForm::invalid_drive;
  // Just a letter and colon, as in "D:"; returning here also keeps answer[2] below within the
  // text.
  if (answer.size() == 2) return PathForm::good;
  if (answer[2] != '\\' && answer[2] != '/') return PathForm::relative;
  return PathForm::good;
}

bool check_path(Dos& dos, const std::string& answer) {
  if (path_form(dos, answer) != PathForm::good) return false;
  // DOSBox reaches no directory whose name holds a byte beyond ASCII,
  // however the host spells it, so such a path is refused.
  for (const unsigned char c : answer)
    if (c >= 0x80) {
      dos.note(answer + ": a path may hold only ASCII characters: DOSBox reaches no name with others");
      return false;
    }
  if (answer.size() == 2) return true;
  // Changing into the directory doubles as the test that it exists, so a success leaves it current
  // on its drive.
  if (dos.change_dir(answer.c_str())) return true;

  say(dos, "\n    Directory <%s> does not exist, create? (Y/N)  >", answer.c_str());
  dos.discard_input();
  for (;;) {
    dos.question_asked(Question{QuestionKind::create, answer});
    const int key = dos.read_key();
    if (key == 'y' || key == 'Y') {
      say(dos, " Y\n");
      if (dos.make_dir(answer.c_str())) return true;
      // The screen says only "Invalid path"; the usual reason is a parent
      // that is missing too.
      const std::size_t last = answer.find_last_of("\\/");
      // Position 2 is the root's own separator: "D:\A" has its last one there and no parent to
      // miss, while "D:\A\B" has it at 4, and the note names "D:\A".
      if (last != std::string::npos && last > 2)
        dos.note(answer + " was not created: only the last directory of a path is created, and " +
                 answer.substr(0, last) + " must exist");
      return false;
    }
    // KEY_NONE counts as a no; without it the loop would go on asking when no key can come.
    if (key == 'n' || key == 'N' || key == KEY_NONE) {
      say(dos, " N\n");
      return false;
    }
  }
}

Outcome prompt_path(Dos& dos, std::string& destination, const std::string& name, const char* prompt,
                    const std::string& default_path, long line) {
  destination.clear();
  std::string refused;
  for (bool again = false;; again = true) {
    if (!refused.empty()) say(dos, "\n    Invalid path <%s>\n\n", refused.c_str());
    say(dos, "\n");
    print_prompt(dos, prompt, default_path);
    dos.discard_input();
    std::string answer;
    dos.question_asked(Question{QuestionKind::path, name, again});
    const bool input_ended = !dos.read_line(answer);
    // Only the text before the first space counts, so an answer that starts with a space is empty
    // and takes the default.
    answer = answer.substr(0, answer.find(' '));
    if (answer.empty()) answer = default_path;
    if (answer.size() <= VAR_PATH_MAX && check_path(dos, answer)) {
      destination = answer;
      say(dos, "\n");
      return Outcome::go_on;
    }
    // Looked at only after the answer was refused: a good last line, or a good default on an empty
    // one, is still accepted when the input has ended.
    if (input_ended) {
      if (!answer.empty()) say(dos, "\n    Invalid path <%s>\n\n", answer.c_str());
      say(dos, "\n    Line %ld : end of input\n", line);
      return Outcome::stop;
    }
    refused = answer;
  }
}

}  // namespace dosinst
