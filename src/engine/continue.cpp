#include "engine/continue.h"

#include "engine/command.h"
#include "engine/words.h"
#include "platform/streams/output.h"
#include "transfer/disk_label.h"

namespace dosinst {

Outcome handle_continue(Dos& dos, ScriptCursor& script, const char* parameters, long line) {
  auto words = split_words(parameters, 2);
  if (words.size() < 2 || words[0].size() > LABEL_FIELD_MAX || words[1].size() > SCRIPT_NAME_MAX)
    return bad_parameters(dos, line);
  if (check_disk_label(dos, words[0]) == Outcome::exit_user) return Outcome::exit_user;
  if (!script.restart(dos, words[1].c_str())) {
    say(dos, "\n    File <%s> open error (read)\n", words[1].c_str());
    return Outcome::stop;
  }
  return Outcome::go_on;
}

}  // namespace dosinst
