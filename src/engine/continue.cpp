/*
 * Carries the installation over to another script: the line is split into a label and a file name,
 * the disk is checked, and the cursor restarts on the new file.
 */
#include "engine/continue.h"

#include "engine/command.h"
#include "engine/words.h"
#include "platform/streams/output.h"
#include "transfer/disk_label.h"

namespace dosinst {

ParsedLine<ContinueFields> parse_continue_fields(const char* parameters) {
  ParsedLine<ContinueFields> out;
  const auto words = split_words(parameters, 2);
  // The count is tested first because the tests below index both words; a word of exactly the
  // maximum length passes.
  if (words.size() < 2) out.refusal = too_few_words("label and script file");
  else if (words[0].size() > LABEL_FIELD_MAX)
    out.refusal = over_width("label", words[0].size(), LABEL_FIELD_MAX);
  else if (words[1].size() > SCRIPT_NAME_MAX)
    out.refusal = over_width("script file", words[1].size(), SCRIPT_NAME_MAX);
  else out.fields = ContinueFields{words[0], words[1]};
  return out;
}

Outcome handle_continue(Dos& dos, ScriptCursor& script, const char* parameters, long line) {
  ParsedLine<ContinueFields> parsed = parse_continue_fields(parameters);
  if (!parsed.ok()) return bad_parameters(dos, line);
  if (check_disk_label(dos, parsed.fields.label) == Outcome::exit_user) return Outcome::exit_user;
  const std::string& name = parsed.fields.script_name;
  // The disk has been checked by now; after a restart, go_on carries on in the new script.
  if (!script.restart(dos, name.c_str())) {
    say(dos, "\n    File <%s> open error (read)\n", name.c_str());
    return Outcome::stop;
  }
  return Outcome::go_on;
}

}  // namespace dosinst
