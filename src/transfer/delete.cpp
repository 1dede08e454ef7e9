#include "transfer/delete.h"

#include <string>

#include "engine/command.h"
#include "engine/words.h"
#include "platform/streams/output.h"

namespace dosinst {

Outcome handle_delete(Dos& dos, const VarTable& vars, const char* parameters, long line) {
  // The first word is the file name; further words are not looked at.
  std::string name;
  const char* rest = parameters;
  if (!next_word(rest, name) || name.size() > DELETE_NAME_MAX) return bad_parameters(dos, line);

  const std::string path = vars.current_target() + "\\" + name;
  say(dos, "\n    Remove file <%s>\n", path.c_str());
  if (!dos.delete_file(path.c_str())) {
    say(dos, "\n    Line %ld : error of remove file <%s>\n", line, path.c_str());
    return Outcome::stop;
  }
  return Outcome::go_on;
}

}  // namespace dosinst
