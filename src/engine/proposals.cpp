#include "engine/proposals.h"

#include <cstring>
#include <string>

#include "display/monitor.h"
#include "platform/streams/output.h"
#include "platform/streams/text_file.h"

namespace dosinst {

namespace {

// The longest PATH line (without its line end) and the longest full name
// of a proposal.
constexpr std::size_t PROPOSAL_TEXT_MAX = 255;

const char CONFIG_TEXT[] = "\nBUFFERS = 15\nFILES = 25\n";

bool report_unwritten(Dos& dos, const char* directory, const char* file) {
  say(dos, "\n    File <%s\\%s> open error (write)\n", directory, file);
  return false;
}

// Whether the file `name` holds exactly `bytes`.
bool holds(Dos& dos, const std::string& name, const std::string& bytes) {
  const int handle = dos.open_file(name.c_str(), OpenMode::read);
  if (handle < 0) return false;
  std::string held(bytes.size() + 1, '\0');
  std::size_t done = 0;
  long n;
  while (done < held.size() && (n = dos.read_file(handle, held.data() + done, held.size() - done)) > 0)
    done += static_cast<std::size_t>(n);
  dos.close_file(handle);
  return done == bytes.size() && held.compare(0, done, bytes) == 0;
}

// Replaces `directory`\`file` with `text` in DOS text form; false, once
// reported, for a file that cannot be created or fully written. A file that
// holds the proposal already (the one of an earlier run) is opened as any
// other but not emptied and written again: on ext4 that costs milliseconds,
// as the emptied file is written out at its close.
bool write_proposal(Dos& dos, const char* directory, const char* file, const std::string& text) {
  if (std::strlen(directory) + 1 + std::strlen(file) > PROPOSAL_TEXT_MAX)
    return report_unwritten(dos, directory, file);
  const std::string name = std::string(directory) + "\\" + file;
  const std::string bytes = dos_text(text);
  const bool there = holds(dos, name, bytes);
  const int handle = dos.open_file(name.c_str(), OpenMode::write_create);
  if (handle < 0) return report_unwritten(dos, directory, file);
  bool written = there || (dos.truncate_file(handle) && dos.write_file(handle, bytes.data(), bytes.size()) ==
                                                            static_cast<long>(bytes.size()));
  written = dos.close_file(handle) && written;
  if (written) dos.file_written(name.c_str());
  return written || report_unwritten(dos, directory, file);
}

// The proposed PATH line, without its line end, and the lines before it.
void autoexec_parts(Dos& dos, const VarTable& vars, const DisplayChoice& display, std::string& autoexec,
                    std::string& path_line) {
  const char* directory = vars.install_directory().c_str();
  autoexec.clear();
  if (display.driver_installed && display.monitor_index >= 0 && display.monitor_index < MONITOR_ROWS)
    autoexec = "\n" + std::string(directory) + "\\" + monitor_table[display.monitor_index].driver_file + "\n";
  path_line = "PATH=";
  std::string value;
  if (dos.get_env("PATH", value)) {
    path_line += value;
    if (path_line.back() != ';') path_line += ';';
  }
  for (const InstallVar& row : vars.rows) {
    if (row.kind != VarKind::KIND_SET && row.kind != VarKind::KIND_SET_PATH) continue;
    if (row.kind == VarKind::KIND_SET_PATH) path_line += row.path + ";";
    autoexec += "set " + row.name + "=" + row.path + "\n";
  }
}

}  // namespace

bool makes_proposals(const VarTable& vars) {
  for (const InstallVar& row : vars.rows)
    if (row.kind == VarKind::KIND_SET || row.kind == VarKind::KIND_SET_PATH) return true;
  return false;
}

std::string autoexec_proposal(Dos& dos, const VarTable& vars, const DisplayChoice& display) {
  std::string autoexec, path_line;
  autoexec_parts(dos, vars, display, autoexec, path_line);
  return autoexec + path_line + "\n";
}

bool write_config_proposals(Dos& dos, const VarTable& vars, const DisplayChoice& display) {
  if (!makes_proposals(vars)) return true;
  const char* directory = vars.install_directory().c_str();

  const bool config_written = write_proposal(dos, directory, "config.new", CONFIG_TEXT);

  std::string autoexec, path_line;
  autoexec_parts(dos, vars, display, autoexec, path_line);
  const bool autoexec_written =
      path_line.size() > PROPOSAL_TEXT_MAX
          ? report_unwritten(dos, directory, "autoexec.new")
          : write_proposal(dos, directory, "autoexec.new", autoexec + path_line + "\n");
  return config_written && autoexec_written;
}

}  // namespace dosinst
