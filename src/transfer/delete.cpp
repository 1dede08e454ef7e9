#include "transfer/delete.h"

#include <cstdio>
#include <string>

#include "engine/command.h"
#include "engine/words.h"
#include "platform/streams/output.h"

namespace dosinst {

Outcome handle_delete(RunState& run, const char* parameters, long line) {
  // The first word is the file name; further words are not looked at.
  std::string name;
  const char* rest = parameters;
  if (!next_word(rest, name) || name.size() > DELETE_NAME_MAX) return bad_parameters(run.dos, line);

  char* path = run.io_buffer.get();
  std::snprintf(path, IO_BUFFER_SIZE, "%s\\%s", run.vars.current_target(), name.c_str());
  say(run.dos, "\n    Remove file <%s>\n", path);
  if (!run.dos.delete_file(path)) {
    say(run.dos, "\n    Line %ld : error of remove file <%s>\n", line, path);
    return Outcome::stop;
  }
  return Outcome::go_on;
}

}  // namespace dosinst
