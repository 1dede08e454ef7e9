// SET, SET_PATH and DIR: defining install variables.
#include <string>

#include "engine/command.h"
#include "engine/words.h"
#include "platform/dos_path.h"
#include "platform/streams/output.h"
#include "vars/path_prompt.h"
#include "vars/vars.h"

namespace dosinst {

Outcome handle_set(Dos& dos, VarTable& vars, const std::string& first_argument, const char* parameters, VarKind kind,
                   long line) {
  if (vars.full()) return bad_parameters(dos, line);
  const char* p = parameters;
  std::string size_text, name, default_path;
  if (!next_word(p, size_text) || !next_word(p, name) || !next_word(p, default_path)) return bad_parameters(dos, line);
  const char* prompt = skip_space(p);
  if (*prompt == '\0' || size_text.size() > SIZE_TEXT_MAX || name.size() > VAR_NAME_MAX ||
      default_path.size() > DEFAULT_MAX)
    return bad_parameters(dos, line);

  InstallVar row;
  row.kind = kind;
  name = dos_upper(name);
  row.name = name;
  const std::int64_t required = size_value(size_text.c_str());

  if (default_path == "@") {
    // The first argument as it stands: no question, no check.
    if (first_argument.size() > VAR_PATH_MAX) return bad_parameters(dos, line);
    row.path = first_argument;
  } else {
    if (default_path[0] == '@') {
      default_path = first_argument + default_path.substr(1);
    } else {
      std::string value;
      if (dos.get_env(name.c_str(), value)) {
        default_path = dos_upper(value);
        if (default_path.size() <= DEFAULT_MAX) dos.set_env(name.c_str(), default_path);
      }
    }
    if (default_path.size() > DEFAULT_MAX) return bad_parameters(dos, line);
    if (prompt_path(dos, row.path, row.name, prompt, default_path, line) == Outcome::stop) return Outcome::stop;
  }
  // The new row is the current target, and the install directory when it is the first.
  vars.rows.push_back(row);
  return check_room(dos, row.path.c_str(), required, line);
}

Outcome handle_dir(Dos& dos, VarTable& vars, const char* parameters, long line) {
  if (vars.full()) return bad_parameters(dos, line);
  const auto words = split_words(parameters, 2);
  if (words.size() < 2 || words[0].size() > SIZE_TEXT_MAX || words[1].size() > VAR_NAME_MAX)
    return bad_parameters(dos, line);
  const std::string name = dos_upper(words[1]);

  std::string directory;
  if (const InstallVar* found = find_latest_var(vars, name)) {
    directory = found->path;
  } else if (!dos.get_env(name.c_str(), directory)) {
    say(dos, "\n    You have to install ZAVEK first\n");
    return Outcome::stop;
  }
  if (directory.size() > VAR_PATH_MAX) return bad_parameters(dos, line);

  vars.rows.push_back(InstallVar{VarKind::KIND_DIR, name, directory});
  return check_room(dos, directory.c_str(), size_value(words[0].c_str()), line);
}

}  // namespace dosinst
