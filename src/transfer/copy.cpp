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
bool dest_path_fits(const char* dir, const std::string& name) {
  return std::strlen(dir) + 1 + name.size() <= DEST_PATH_MAX;
}

// The end of a failed copy: nothing stays open.
short copy_failed(RunState& run, int source) {
  if (source >= 0) run.dos.close_file(source);
  close_destination(run);
  return -1;
}

}  // namespace

bool close_destination(RunState& run) {
  if (run.dest_handle < 0) return true;
  const bool closed = run.dos.close_file(run.dest_handle);
  run.dest_handle = -1;
  return closed;
}

short copy_file(RunState& run, const char* src_path, const char* dest_dir, const char* dest_name, copy_mode mode,
                bool close_after) {
  Dos& dos = run.dos;
  const bool new_destination = dest_name[0] != '\0';
  if (new_destination) {
    const std::size_t dir_length = std::strlen(dest_dir);
    const std::size_t name_length = std::strlen(dest_name);
    if (dir_length + 1 + name_length > DEST_PATH_MAX) {
      say(dos, "\n    File <%s\\%s> open error (write)\n", dest_dir, dest_name);
      return -1;
    }
    close_destination(run);
    std::memcpy(run.dest_path, dest_dir, dir_length);
    run.dest_path[dir_length] = '\\';
    std::memcpy(run.dest_path + dir_length + 1, dest_name, name_length + 1);
    run.dest_handle =
        dos.open_file(run.dest_path, mode == COPY_APPEND ? OpenMode::write_append : OpenMode::write_create);
  }
  if (run.dest_handle < 0) {
    say(dos, "\n    File <%s> open error (write)\n", run.dest_path);
    return -1;
  }

  const int source = dos.open_file(src_path, OpenMode::read);
  if (source < 0) {
    say(dos, "\n    File <%s> open error (read)\n", src_path);
    return copy_failed(run, source);
  }
  // Writing a file into itself would destroy it (or, appending, never end).
  if (dos.same_file(source, run.dest_handle)) {
    say(dos, "\n    File <%s> open error (write)\n", run.dest_path);
    return copy_failed(run, source);
  }
  if (new_destination && mode == COPY_CREATE && !dos.truncate_file(run.dest_handle)) {
    say(dos, "\n    File <%s> open error (write)\n", run.dest_path);
    return copy_failed(run, source);
  }

  say(dos, "Copy %s -> %s ... ", src_path, new_destination ? run.dest_path : "append");
  char* const buffer = run.io_buffer.get();
  for (;;) {
    const long got = dos.read_file(source, buffer, IO_BUFFER_SIZE);
    if (got < 0) {
      say(dos, "\n    File <%s> read error\n", src_path);
      return copy_failed(run, source);
    }
    if (got == 0) break;
    if (dos.write_file(run.dest_handle, buffer, static_cast<std::size_t>(got)) != got) {
      say(dos, "\n    !!! Write error\n");
      return copy_failed(run, source);
    }
    // A short block is the last one: no read after it.
    if (static_cast<std::size_t>(got) < IO_BUFFER_SIZE) break;
  }
  dos.close_file(source);
  if (close_after && !close_destination(run)) {
    say(dos, "\n    !!! Write error\n");
    return -1;
  }
  say(dos, "complete\n");
  return 0;
}

Outcome handle_copy(RunState& run, const char* parameters, long line) {
  auto words = split_words(parameters, 3);
  const bool append = words.size() == 3 && dos_upper(words[2]) == "A";
  if (words.size() != (append ? 3u : 2u)) return bad_parameters(run.dos, line);
  std::string& label = words[0];
  const std::string& name = words[1];
  const char* target = run.vars.current_target();
  if (label.size() > LABEL_FIELD_MAX || name.size() > COPY_NAME_MAX || !dest_path_fits(target, name))
    return bad_parameters(run.dos, line);

  if (check_disk_label(run.dos, label) == Outcome::exit_user) return Outcome::exit_user;
  if (copy_file(run, name.c_str(), target, name.c_str(), append ? COPY_APPEND : COPY_CREATE, true) != 0) {
    say(run.dos, "\n    Copy error %s -> %s\\%s\n", name.c_str(), target, name.c_str());
    return Outcome::stop;
  }
  return Outcome::go_on;
}

Outcome handle_xcopy(RunState& run, const char* parameters, long line) {
  const auto words = split_words(parameters, 2);
  if (words.size() != 1) return bad_parameters(run.dos, line);
  const std::string& dest_name = words[0];
  const char* target = run.vars.current_target();
  if (dest_name.size() > XCOPY_DEST_MAX || !dest_path_fits(target, dest_name)) return bad_parameters(run.dos, line);

  bool part_copied = false;
  std::string last_source;
  for (;;) {
    const ScriptLine* part_text = run.script.next_line();
    if (part_text == nullptr) {
      // The script ended inside the block.
      close_destination(run);
      return bad_parameters(run.dos, line);
    }
    const long part_line = run.script.line_number();
    auto part = split_words(part_text->text.get(), 2);
    if (part.size() == 1 && dos_upper(part[0]) == "END") {
      if (part_copied && !close_destination(run)) {
        say(run.dos, "\n    !!! Write error\n");
        say(run.dos, "\n    Copy error %s -> %s\\%s\n", last_source.c_str(), target, dest_name.c_str());
        return Outcome::stop;
      }
      return Outcome::go_on;
    }
    if (part.size() != 2 || part[0].size() > LABEL_FIELD_MAX || part[1].size() > XCOPY_SOURCE_MAX) {
      close_destination(run);
      return bad_parameters(run.dos, part_line);
    }
    if (check_disk_label(run.dos, part[0]) == Outcome::exit_user) {
      close_destination(run);
      return Outcome::exit_user;
    }
    const std::string& source = part[1];
    if (copy_file(run, source.c_str(), target, part_copied ? "" : dest_name.c_str(), COPY_CREATE, false) != 0) {
      say(run.dos, "\n    Copy error %s -> %s\\%s\n", source.c_str(), target, dest_name.c_str());
      return Outcome::stop;
    }
    part_copied = true;
    last_source = source;
  }
}

}  // namespace dosinst
