/*
 * Turns a DELETE line into one file name, joins it to the current target and removes that file. A
 * line that does not parse is refused before the disk is touched, and a failed removal is reported
 * and returns Outcome::stop.
 */
#include "transfer/delete.h"

#include <string>

#include "engine/command.h"
#include "engine/words.h"
#include "platform/streams/output.h"

namespace dosinst {

ParsedLine<std::string> parse_delete_fields(const char* parameters) {
  // The first word is the file name; further words are not looked at.
  ParsedLine<std::string> out;
  const char* rest = parameters;
  // The limit is inclusive: 19 characters pass, 20 are refused. A long name is never shortened,
  // since the shortened one could name another file.
  if (!next_word(rest, out.fields)) out.refusal = too_few_words("the file name");
  else if (out.fields.size() > DELETE_NAME_MAX)
    out.refusal = over_width("file name", out.fields.size(), DELETE_NAME_MAX);
  return out;
}

Outcome handle_delete(Dos& dos, const VarTable& vars, const char* parameters, long line) {
  const ParsedLine<std::string> parsed = parse_delete_fields(parameters);
  if (!parsed.ok()) return bad_parameters(dos, line);
  const std::string& name = parsed.fields;

  const std::string path = vars.current_target() + "\\" + name;
  say(dos, "\n    Remove file <%s>\n", path.c_str());
  if (!dos.delete_file(path.c_str())) {
    say(dos, "\n    Line %ld : error of remove file <%s>\n", line, path.c_str());
    return Outcome::stop;
  }
  return Outcome::go_on;
}

}  // namespace dosinst
