// SET, SET_PATH and DIR: defining install variables.
#include <string>

#include "engine/command.h"
#include "engine/words.h"
#include "platform/dos_path.h"
#include "platform/streams/output.h"
#include "vars/path_prompt.h"
#include "vars/vars.h"

namespace dosinst {

// The first check that fails sets the refusal. The full table comes first, so a line that parses
// has a free row for its variable. The prompt is not a single word but the whole rest of the line.
ParsedLine<SetFields> parse_set_fields(const VarTable& vars, const char* parameters) {
  ParsedLine<SetFields> out;
  SetFields& f = out.fields;
  const char* p = parameters;
  if (vars.full()) {
    out.refusal = no_more_variables();
  } else if (!next_word(p, f.size_text) || !next_word(p, f.name) || !next_word(p, f.default_path) ||
             *skip_space(p) == '\0') {
    out.refusal = too_few_words("size, name, default and prompt");
  } else if (f.size_text.size() > SIZE_TEXT_MAX) {
    out.refusal = over_width("size text", f.size_text.size(), SIZE_TEXT_MAX);
  } else if (f.name.size() > VAR_NAME_MAX) {
    out.refusal = over_width("name", f.name.size(), VAR_NAME_MAX);
  } else if (f.default_path.size() > DEFAULT_MAX) {
    out.refusal = over_width("default", f.default_path.size(), DEFAULT_MAX);
  } else {
    f.prompt = skip_space(p);
  }
  return out;
}

ParsedLine<DirFields> parse_dir_fields(const VarTable& vars, const char* parameters) {
  ParsedLine<DirFields> out;
  const auto words = split_words(parameters, 2);
  if (vars.full()) {
    out.refusal = no_more_variables();
  } else if (words.size() < 2) {
    out.refusal = too_few_words("size and name");
  } else if (words[0].size() > SIZE_TEXT_MAX) {
    out.refusal = over_width("size text", words[0].size(), SIZE_TEXT_MAX);
  } else if (words[1].size() > VAR_NAME_MAX) {
    out.refusal = over_width("name", words[1].size(), VAR_NAME_MAX);
  } else {
    // The name is stored upper-cased, as handle_set stores its own, so the lookup in handle_dir
    // compares like with like.
    out.fields = DirFields{words[0], dos_upper(words[1])};
  }
  return out;
}

// The default field decides where the path comes from. A lone "@" takes the first argument
// unasked; "@" with more text puts the first argument in its place; anything else may be
// overridden by the environment. The last two are only the default offered by prompt_path. The row
// is added once a path is settled.
Outcome handle_set(Dos& dos, VarTable& vars, const std::string& first_argument, const char* parameters,
                   VarKind kind, long line) {
  ParsedLine<SetFields> parsed = parse_set_fields(vars, parameters);
  if (!parsed.ok()) return bad_parameters(dos, line);
  const std::string& size_text = parsed.fields.size_text;
  std::string name = parsed.fields.name;
  std::string& default_path = parsed.fields.default_path;
  const char* prompt = parsed.fields.prompt.c_str();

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
      // With a first argument of "D:\ZAV", a default of "@\DOC" becomes "D:\ZAV\DOC".
      default_path = first_argument + default_path.substr(1);
    } else {
      std::string value;
      // A value found under the variable's name replaces the default from the line, and its
      // upper-cased form is written back unless it is too long.
      if (dos.get_env(name.c_str(), value)) {
        default_path = dos_upper(value);
        if (default_path.size() <= DEFAULT_MAX) dos.set_env(name.c_str(), default_path);
      }
    }
    // Checked again because the parser measured the field as written, before the expansion or the
    // environment could lengthen it.
    if (default_path.size() > DEFAULT_MAX) return bad_parameters(dos, line);
    if (prompt_path(dos, row.path, row.name, prompt, default_path, line) == Outcome::stop)
      return Outcome::stop;
  }
  // The new row is the current target, and the install directory when it is the first.
  vars.rows.push_back(row);
  // The row is already in the table here and stays there even when the room check stops.
  return check_room(dos, row.path.c_str(), required, line);
}

Outcome handle_dir(Dos& dos, VarTable& vars, const char* parameters, long line) {
  const ParsedLine<DirFields> parsed = parse_dir_fields(vars, parameters);
  if (!parsed.ok()) return bad_parameters(dos, line);
  const std::string& name = parsed.fields.name;

  std::string directory;
  // A row of the table goes before the environment, which is asked only when no row has the name.
  if (const InstallVar* found = find_latest_var(vars, name)) {
    directory = found->path;
  } else if (!dos.get_env(name.c_str(), directory)) {
    say(dos, "\n    You have to install ZAVEK first\n");
    return Outcome::stop;
  }
  // An environment value can have any length, so the limit is applied here and not in the parser.
  if (directory.size() > VAR_PATH_MAX) return bad_parameters(dos, line);

  vars.rows.push_back(InstallVar{VarKind::KIND_DIR, name, directory});
  return check_room(dos, directory.c_str(), size_value(parsed.fields.size_text.c_str()), line);
}

}  // namespace dosinst
