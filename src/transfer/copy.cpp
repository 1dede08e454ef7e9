/*
 * Carries out the COPY and XCOPY lines of a script. The parse functions split a line into words
 * and check their number and widths, giving either fields or a refusal; the handlers go on only
 * with a line that is ok, check the disk label and then run the copy engine. COPY handles one file
 * per line, while XCOPY pulls further lines from the script cursor and gathers their sources into
 * one destination until END.
 */
#include "transfer/copy.h"

#include <cstring>
#include <string>

#include "engine/command.h"
#include "engine/words.h"
#include "platform/dos_path.h"
#include "platform/streams/output.h"
#include "transfer/disk_label.h"

namespace dosinst {

namespace {

// Whether `dir`\`name` fits the destination path field.
bool dest_path_fits(const std::string& dir, const std::string& name) {
  // The 1 is the backslash between the two: a target of 10 characters and a name of 8 count as 19.
  return dir.size() + 1 + name.size() <= DEST_PATH_MAX;
}

}  // namespace

ParsedLine<CopyFields> parse_copy_fields(const char* parameters, const std::string& target) {
  ParsedLine<CopyFields> out;
  const auto words = split_words(parameters, 3);
  // The size test comes first because words[2] exists only when there are three words.
  const bool append = words.size() == 3 && dos_upper(words[2]) == "A";
  if (words.size() < 2) {
    out.refusal = too_few_words("label and file name");
  } else if (words.size() != (append ? 3u : 2u)) {
    // Reached only with a third word present: two words, or three ending in A in either case, pass
    // the count test.
    out.refusal = "third word '" + words[2] + "' is not the option A";
  } else if (words[0].size() > LABEL_FIELD_MAX) {
    out.refusal = over_width("label", words[0].size(), LABEL_FIELD_MAX);
  } else if (words[1].size() > COPY_NAME_MAX) {
    out.refusal = over_width("file name", words[1].size(), COPY_NAME_MAX);
  } else if (!dest_path_fits(target, words[1])) {
    out.refusal = over_width("destination path", target.size() + 1 + words[1].size(), DEST_PATH_MAX);
  } else {
    // Only this last branch fills the fields, so a refused line leaves them at their defaults.
    out.fields = CopyFields{words[0], words[1], append};
  }
  return out;
}

ParsedLine<XcopyFields> parse_xcopy_fields(const char* parameters, const std::string& target) {
  ParsedLine<XcopyFields> out;
  const auto words = split_words(parameters, 2);
  if (words.empty()) {
    out.refusal = too_few_words("the destination name");
  } else if (words.size() > 1) {
    out.refusal = "more words than the destination name";
  } else if (words[0].size() > XCOPY_DEST_MAX) {
    out.refusal = over_width("destination name", words[0].size(), XCOPY_DEST_MAX);
  } else if (!dest_path_fits(target, words[0])) {
    out.refusal = over_width("destination path", target.size() + 1 + words[0].size(), DEST_PATH_MAX);
  } else {
    out.fields.dest_name = words[0];
  }
  return out;
}

ParsedLine<XcopyPart> parse_xcopy_part(const char* text) {
  ParsedLine<XcopyPart> out;
  const auto part = split_words(text, 2);
  // END counts only when it stands alone; with a second word the line is read as a part whose
  // label is END.
  if (part.size() == 1 && dos_upper(part[0]) == "END") {
    out.fields.end = true;
  } else if (part.size() != 2) {
    out.refusal = too_few_words("label and source (or END alone)");
  } else if (part[0].size() > LABEL_FIELD_MAX) {
    out.refusal = over_width("label", part[0].size(), LABEL_FIELD_MAX);
  } else if (part[1].size() > XCOPY_SOURCE_MAX) {
    out.refusal = over_width("source", part[1].size(), XCOPY_SOURCE_MAX);
  } else {
    out.fields = XcopyPart{false, part[0], part[1]};
  }
  return out;
}

Outcome handle_copy(Dos& dos, CopyEngine& engine, const VarTable& vars, const char* parameters, long line) {
  const char* target = vars.current_target().c_str();
  ParsedLine<CopyFields> parsed = parse_copy_fields(parameters, vars.current_target());
  if (!parsed.ok()) return bad_parameters(dos, line);
  std::string& label = parsed.fields.label;
  const std::string& name = parsed.fields.name;
  const bool append = parsed.fields.append;

  if (check_disk_label(dos, label) == Outcome::exit_user) return Outcome::exit_user;
  if (!copy_file(dos, engine, name.c_str(), target, name.c_str(),
                 append ? CopyMode::COPY_APPEND : CopyMode::COPY_CREATE, true)) {
    say(dos, "\n    Copy error %s -> %s\\%s\n", name.c_str(), target, name.c_str());
    return Outcome::stop;
  }
  return Outcome::go_on;
}

Outcome handle_xcopy(Dos& dos, CopyEngine& engine, const VarTable& vars, ScriptCursor& script,
                     const char* parameters, long line) {
  const ParsedLine<XcopyFields> parsed = parse_xcopy_fields(parameters, vars.current_target());
  if (!parsed.ok()) return bad_parameters(dos, line);
  const std::string& dest_name = parsed.fields.dest_name;
  const char* target = vars.current_target().c_str();

  // Decides two things: whether the next part still has to name the destination, and whether END
  // has a destination to close.
  bool part_copied = false;
  // Kept outside the loop because a write error may show only when END closes the destination, and
  // the message then names the last part copied.
  std::string last_source;
  for (;;) {
    const ScriptLine* part_text = script.next_line();
    if (part_text == nullptr) {
      // The script ended inside the block.
      close_destination(dos, engine);
      // Reports the line of the XCOPY itself, as there is no part line to blame; a malformed part
      // is reported under its own number.
      return bad_parameters(dos, line);
    }
    const long part_line = script.line_number();
    ParsedLine<XcopyPart> part = parse_xcopy_part(part_text->text);
    if (part.ok() && part.fields.end) {
      // A block with END as its first line closes nothing and succeeds.
      if (part_copied && !close_destination(dos, engine)) {
        say(dos, "\n    !!! Write error\n");
        say(dos, "\n    Copy error %s -> %s\\%s\n", last_source.c_str(), target, dest_name.c_str());
        return Outcome::stop;
      }
      return Outcome::go_on;
    }
    if (!part.ok()) {
      close_destination(dos, engine);
      return bad_parameters(dos, part_line);
    }
    if (check_disk_label(dos, part.fields.label) == Outcome::exit_user) {
      close_destination(dos, engine);
      return Outcome::exit_user;
    }
    const std::string& source = part.fields.source;
    // Only the first part passes the destination name; the later ones continue the same
    // destination, which is why the closing is left to END or to an early exit.
    if (!copy_file(dos, engine, source.c_str(), target, part_copied ? "" : dest_name.c_str(),
                   CopyMode::COPY_CREATE, false)) {
      say(dos, "\n    Copy error %s -> %s\\%s\n", source.c_str(), target, dest_name.c_str());
      return Outcome::stop;
    }
    part_copied = true;
    last_source = source;
  }
}

}  // namespace dosinst
