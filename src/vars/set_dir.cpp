// SET, SET_PATH and DIR: defining install variables.
#include <cstring>
#include <string>

#include "engine/command.h"
#include "engine/words.h"
#include "platform/dos_path.h"
#include "platform/streams/output.h"
#include "vars/path_prompt.h"
#include "vars/vars.h"

namespace dosinst {

namespace {

void copy_field(char* field, const std::string& text) { std::memcpy(field, text.c_str(), text.size() + 1); }

// Appends `row`: it becomes the current target, and the install directory
// when it is the first.
void append_row(var_table& vars, const install_var& row) { vars.rows[vars.count++] = row; }

}  // namespace

Outcome handle_set(RunState& run, const char* parameters, int kind, long line) {
  if (run.vars.count >= MAX_VARS) return bad_parameters(run.dos, line);
  const char* p = parameters;
  std::string size_text, name, default_path;
  if (!next_word(p, size_text) || !next_word(p, name) || !next_word(p, default_path)) return bad_parameters(run.dos, line);
  const char* prompt = skip_space(p);
  if (*prompt == '\0' || size_text.size() > SIZE_TEXT_MAX || name.size() > VAR_NAME_MAX ||
      default_path.size() > DEFAULT_MAX)
    return bad_parameters(run.dos, line);

  install_var row;
  row.kind = static_cast<std::int16_t>(kind);
  name = dos_upper(name);
  copy_field(row.name, name);
  const std::int64_t required = size_value(size_text.c_str());

  if (default_path == "@") {
    // The first argument as it stands: no question, no check.
    if (run.first_argument.size() > VAR_PATH_MAX) return bad_parameters(run.dos, line);
    copy_field(row.path, run.first_argument);
  } else {
    if (default_path[0] == '@') {
      default_path = run.first_argument + default_path.substr(1);
    } else {
      std::string value;
      if (run.dos.get_env(name.c_str(), value)) {
        default_path = dos_upper(value);
        if (default_path.size() <= DEFAULT_MAX) run.dos.set_env(name.c_str(), default_path);
      }
    }
    if (default_path.size() > DEFAULT_MAX) return bad_parameters(run.dos, line);
    if (prompt_path(run, row.path, prompt, default_path, line) == Outcome::stop) return Outcome::stop;
  }
  append_row(run.vars, row);
  return check_room(run, row.path, required, line);
}

Outcome handle_dir(RunState& run, const char* parameters, long line) {
  if (run.vars.count >= MAX_VARS) return bad_parameters(run.dos, line);
  const auto words = split_words(parameters, 2);
  if (words.size() < 2 || words[0].size() > SIZE_TEXT_MAX || words[1].size() > VAR_NAME_MAX)
    return bad_parameters(run.dos, line);
  const std::string name = dos_upper(words[1]);

  std::string directory;
  const int found = find_latest_var(run.vars, name.c_str());
  if (found >= 0) {
    directory = run.vars.rows[found].path;
  } else if (!run.dos.get_env(name.c_str(), directory)) {
    say(run.dos, "\n    You have to install ZAVEK first\n");
    return Outcome::stop;
  }
  if (directory.size() > VAR_PATH_MAX) return bad_parameters(run.dos, line);

  install_var row;
  row.kind = KIND_DIR;
  copy_field(row.name, name);
  copy_field(row.path, directory);
  append_row(run.vars, row);
  return check_room(run, row.path, size_value(words[0].c_str()), line);
}

}  // namespace dosinst
