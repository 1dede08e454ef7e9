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
  return dir.size() + 1 + name.size() <= DEST_PATH_MAX;
}

}  // namespace

Outcome handle_copy(Dos& dos, CopyEngine& engine, const VarTable& vars, const char* parameters, long line) {
  auto words = split_words(parameters, 3);
  const bool append = words.size() == 3 && dos_upper(words[2]) == "A";
  if (words.size() != (append ? 3u : 2u)) return bad_parameters(dos, line);
  std::string& label = words[0];
  const std::string& name = words[1];
  const char* target = vars.current_target().c_str();
  if (label.size() > LABEL_FIELD_MAX || name.size() > COPY_NAME_MAX || !dest_path_fits(target, name))
    return bad_parameters(dos, line);

  if (check_disk_label(dos, label) == Outcome::exit_user) return Outcome::exit_user;
  if (!copy_file(dos, engine, name.c_str(), target, name.c_str(), append ? CopyMode::COPY_APPEND : CopyMode::COPY_CREATE, true)) {
    say(dos, "\n    Copy error %s -> %s\\%s\n", name.c_str(), target, name.c_str());
    return Outcome::stop;
  }
  return Outcome::go_on;
}

Outcome handle_xcopy(Dos& dos, CopyEngine& engine, const VarTable& vars, ScriptCursor& script,
                     const char* parameters, long line) {
  const auto words = split_words(parameters, 2);
  if (words.size() != 1) return bad_parameters(dos, line);
  const std::string& dest_name = words[0];
  const char* target = vars.current_target().c_str();
  if (dest_name.size() > XCOPY_DEST_MAX || !dest_path_fits(target, dest_name)) return bad_parameters(dos, line);

  bool part_copied = false;
  std::string last_source;
  for (;;) {
    const ScriptLine* part_text = script.next_line();
    if (part_text == nullptr) {
      // The script ended inside the block.
      close_destination(dos, engine);
      return bad_parameters(dos, line);
    }
    const long part_line = script.line_number();
    auto part = split_words(part_text->text.get(), 2);
    if (part.size() == 1 && dos_upper(part[0]) == "END") {
      if (part_copied && !close_destination(dos, engine)) {
        say(dos, "\n    !!! Write error\n");
        say(dos, "\n    Copy error %s -> %s\\%s\n", last_source.c_str(), target, dest_name.c_str());
        return Outcome::stop;
      }
      return Outcome::go_on;
    }
    if (part.size() != 2 || part[0].size() > LABEL_FIELD_MAX || part[1].size() > XCOPY_SOURCE_MAX) {
      close_destination(dos, engine);
      return bad_parameters(dos, part_line);
    }
    if (check_disk_label(dos, part[0]) == Outcome::exit_user) {
      close_destination(dos, engine);
      return Outcome::exit_user;
    }
    const std::string& source = part[1];
    if (!copy_file(dos, engine, source.c_str(), target, part_copied ? "" : dest_name.c_str(), CopyMode::COPY_CREATE, false)) {
      say(dos, "\n    Copy error %s -> %s\\%s\n", source.c_str(), target, dest_name.c_str());
      return Outcome::stop;
    }
    part_copied = true;
    last_source = source;
  }
}

}  // namespace dosinst
