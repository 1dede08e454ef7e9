// The console of the DOS machine: what the installer shows and what the
// user answers. The host console is standard input and output; other
// consoles stand in front of it (answers from a file, the progress of a
// copy) and pass on what they do not handle themselves.
#pragma once

#include <cstddef>
#include <string>

namespace dosinst {

// The question a dialog is about to read the answer of, so that a console
// that answers by itself knows what is asked.
enum class QuestionKind {
  path,     // the directory of a SET or SET_PATH row; `subject` is the row's name
  create,   // whether a missing directory is to be created; `subject` is the directory
  ibm,      // whether the computer is IBM compatible
  monitor,  // the monitor menu
  disk,     // the disk prompt; `subject` is the wanted label
};

struct Question {
  QuestionKind kind = QuestionKind::path;
  std::string subject;
  bool again = false;  // a path question asked again after its answer was refused
};

class Console {
 public:
  virtual ~Console() = default;

  virtual void write(const char* data, std::size_t count) = 0;
  // Everything written so far reaches the screen.
  virtual void flush() = 0;
  // One line of input without its line end; false when the input ended
  // before a line feed (`line` then holds what came before the end).
  virtual bool read_line(std::string& line) = 0;
  // Drops input typed ahead and not yet read.
  virtual void discard() = 0;
  // One key without echo: 0..255, KEY_EXTENDED, or KEY_NONE at the end of input.
  virtual int read_key() = 0;
  // The next read answers `question` (the machine's report of it passed
  // on). Consoles that answer nothing by themselves ignore it.
  virtual void question_asked(const Question& question) { (void)question; }
};

}  // namespace dosinst
