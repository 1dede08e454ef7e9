// An answers file: the replies to the installation's questions, as
// KEY=VALUE lines, for runs that nobody watches.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/screen/screen_answers.h"

namespace dosinst {

struct Answer {
  std::string key;    // upper-cased
  std::string value;  // as written; for the reserved keys lower-cased
  long line = 0;
  bool used = false;  // some question of the run took it
};

// The reserved keys; any other key is the name of a SET or SET_PATH row.
constexpr const char* ANSWER_CREATE = "CREATE";    // yes | no
constexpr const char* ANSWER_IBM = "IBM";          // yes | no
constexpr const char* ANSWER_MONITOR = "MONITOR";  // a menu key 0..9, a..c, other | exit
constexpr const char* ANSWER_DISKS = "DISKS";      // auto

struct Answers {
  std::string file;  // the file's name as given, for messages
  std::vector<Answer> entries;
  // The `screen: TEXT = KEYS` lines, in file order, for the DOS programs.
  std::vector<ScreenAnswer> screen;

  Answer* find(const char* key);
};

// Parses `text`, the content of `file`. False, with `error` naming
// FILE:LINE and the fault, for a malformed line.
bool parse_answers(const std::string& file, const std::string& text, Answers& out, std::string& error);

// The largest answers file read.
constexpr std::size_t ANSWERS_MAX = 1 << 20;

// Reads and parses the file `path`, a regular file of at most ANSWERS_MAX
// bytes; false with `error` set when it cannot be read, is not one, or a
// line is malformed.
bool load_answers(const std::string& path, Answers& out, std::string& error);

// An answers file that replays a run: the answers of `file` that the run
// used, those `typed` at the keyboard (which replace a used one of the same
// key), and the screen answers the programs got, in order.
std::string saved_answers_text(const Answers& file, const std::vector<Answer>& typed,
                               const std::vector<ScreenAnswer>& screen);

}  // namespace dosinst
