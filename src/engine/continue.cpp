#include "engine/continue.h"

#include "engine/command.h"
#include "engine/words.h"
#include "platform/streams/output.h"
#include "transfer/disk_label.h"

namespace dosinst {

Outcome handle_continue(RunState& run, const char* parameters, long line) {
  auto words = split_words(parameters, 2);
  if (words.size() < 2 || words[0].size() > LABEL_FIELD_MAX || words[1].size() > SCRIPT_NAME_MAX)
    return bad_parameters(run.dos, line);
  if (check_disk_label(run.dos, words[0]) == Outcome::exit_user) return Outcome::exit_user;
  if (!run.script.restart(run.dos, words[1].c_str())) {
    say(run.dos, "\n    File <%s> open error (read)\n", words[1].c_str());
    return Outcome::stop;
  }
  return Outcome::go_on;
}

}  // namespace dosinst
