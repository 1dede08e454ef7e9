#include "transfer/scopy.h"

#include <string>
#include <vector>

#include "engine/command.h"
#include "engine/words.h"
#include "platform/streams/byte_stream.h"
#include "platform/streams/output.h"
#include "transfer/copy_report.h"
#include "transfer/disk_label.h"
#include "transfer/unpack_records.h"

namespace dosinst {

bool unpack_file(Dos& dos, const char* target, const char* source_path, const char* dest_name) {
  const std::string dest_path = std::string(target) + "\\" + dest_name;

  // The destination is opened first; a source that cannot be opened then
  // leaves a new destination behind empty and an old one as it was.
  ByteStream dest(dos);
  if (!dest.open(dest_path.c_str(), OpenMode::write_create)) return false;
  ByteStream source(dos);
  if (!source.open(source_path, OpenMode::read)) return false;

  // Cutting a destination that is the source would lose the packed data.
  if (dos.same_file(dest.handle(), source.handle())) {
    say(dos, "\n    File <%s> open error (write)\n", dest_path.c_str());
    return false;
  }
  const bool cut = dest.truncate();
  say(dos, "Copy %s -> %s ... ", source_path, dest_path.c_str());
  const CopyReport report(dos, source.handle());
  if (!cut) {
    // Old content would be left behind the unpacked bytes.
    say(dos, "\n    !!! Write error\n");
    return false;
  }

  const UnpackResult unpacked = unpack_records(source, dest);
  if (unpacked.end == UnpackEnd::read_failed) {
    say(dos, "\n    File <%s> read error\n", source_path);
    return false;  // the destination keeps what was unpacked before the failure
  }
  source.close();
  if (unpacked.end == UnpackEnd::write_failed || !dest.close()) {
    say(dos, "\n    !!! Write error\n");
    return false;
  }
  return true;
}

ParsedLine<ScopyFields> parse_scopy_fields(const char* parameters, const std::string& target) {
  ParsedLine<ScopyFields> out;
  const std::vector<std::string> words = split_words(parameters, 3);
  if (words.size() < 3) {
    out.refusal = too_few_words("label, source and destination name");
  } else if (words[0].size() > LABEL_FIELD_MAX) {
    out.refusal = over_width("label", words[0].size(), LABEL_FIELD_MAX);
  } else if (words[1].size() > SCOPY_SOURCE_MAX) {
    out.refusal = over_width("source", words[1].size(), SCOPY_SOURCE_MAX);
  } else if (words[2].size() > SCOPY_DEST_NAME_MAX) {
    out.refusal = over_width("destination name", words[2].size(), SCOPY_DEST_NAME_MAX);
  } else {
    // "@" names a file in the current target. The expanded path must fit its
    // field too, and is checked before any disk is asked for.
    const std::string& source = words[1];
    const std::string path = source[0] == '@' ? target + "\\" + source.substr(1) : source;
    if (path.size() > SCOPY_SOURCE_MAX)
      out.refusal = over_width("source path", path.size(), SCOPY_SOURCE_MAX);
    else out.fields = ScopyFields{words[0], source, words[2], path};
  }
  return out;
}

Outcome handle_scopy(Dos& dos, const VarTable& vars, const char* parameters, long line) {
  ParsedLine<ScopyFields> parsed = parse_scopy_fields(parameters, vars.current_target());
  if (!parsed.ok()) return bad_parameters(dos, line);
  std::string& label = parsed.fields.label;
  const std::string& dest_name = parsed.fields.dest_name;
  const std::string& source_path = parsed.fields.source_path;
  const char* target = vars.current_target().c_str();

  if (check_disk_label(dos, label) == Outcome::exit_user) return Outcome::exit_user;

  if (!unpack_file(dos, target, source_path.c_str(), dest_name.c_str())) {
    say(dos, "\n    Copy error %s -> %s\\%s\n", source_path.c_str(), target, dest_name.c_str());
    return Outcome::stop;
  }
  say(dos, "complete\n");
  return Outcome::go_on;
}

}  // namespace dosinst
