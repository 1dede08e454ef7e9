#include "engine/at_defaults.h"

#include "engine/words.h"
#include "platform/dos_path.h"

namespace dosinst {

const char* const AT_DEFAULTS_HINT =
    "dosinst: no first argument, so the \"@\" defaults of install.txt have no base; "
    "give it after the options, for example: dosinst ... -- C:\\DIR\n";

bool uses_at_defaults(const LineTable& lines) {
  std::string first;
  for (const auto& line : lines.lines) {
    // Only SET and SET_PATH lines have a default; the others are passed over
    // without splitting them.
    const char* p = line.text;
    if (!next_word(p, first) || (!dos_equal_nocase(first, "SET") && !dos_equal_nocase(first, "SET_PATH")))
      continue;
    const auto words = split_words(line.text, 4);
    if (words.size() < 4 || words[3][0] != '@') continue;
    if (dos_equal_nocase(words[0], "SET") || dos_equal_nocase(words[0], "SET_PATH")) return true;
  }
  return false;
}

}  // namespace dosinst
