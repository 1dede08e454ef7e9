#include "engine/at_defaults.h"

#include "engine/words.h"
#include "platform/dos_path.h"

namespace dosinst {

const char* const AT_DEFAULTS_HINT =
    "dosinst: no first argument, so the \"@\" defaults of install.txt have no base; "
    "give it after the options, for example: dosinst ... -- C:\\DIR\n";

namespace {

// Whether the first word of `text` is SET or SET_PATH, in any case; looked
// at in place, since every line of the script is.
bool begins_with_set(const char* text) {
  const char* word = skip_space(text);
  if (dos_upper(*word) != 'S') return false;
  std::size_t length = 0;
  while (word[length] != '\0' && !is_dos_space(word[length])) ++length;
  if (length != 3 && length != 8) return false;
  const char* set = "SET_PATH";
  for (std::size_t i = 0; i < length; ++i)
    if (dos_upper(word[i]) != set[i]) return false;
  return true;
}

}  // namespace

// The loader tells it of each line as it stores it.
bool uses_at_defaults(const LineTable& lines) { return lines.at_defaults; }

bool has_at_default(const char* text) {
  // Only SET and SET_PATH lines have a default; the others are passed over
  // without splitting them.
  if (!begins_with_set(text)) return false;
  const auto words = split_words(text, 4);
  return words.size() >= 4 && words[3][0] == '@';
}

}  // namespace dosinst
