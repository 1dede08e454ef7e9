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

void report_unwritten(RunState& run, const char* directory, const char* file) {
  say(run.dos, "\n    File <%s\\%s> open error (write)\n", directory, file);
  run.proposal_failed = true;
}

// Replaces `directory`\`file` with `text` in DOS text form; a file that
// cannot be created or fully written is reported.
void write_proposal(RunState& run, const char* directory, const char* file, const std::string& text) {
  if (std::strlen(directory) + 1 + std::strlen(file) > PROPOSAL_TEXT_MAX) {
    report_unwritten(run, directory, file);
    return;
  }
  const std::string name = std::string(directory) + "\\" + file;
  Dos& dos = run.dos;
  const int handle = dos.open_file(name.c_str(), OpenMode::write_create);
  if (handle < 0) {
    report_unwritten(run, directory, file);
    return;
  }
  bool written = dos.truncate_file(handle) && write_text(dos, handle, text);
  written = dos.close_file(handle) && written;
  if (!written) report_unwritten(run, directory, file);
}

}  // namespace

void write_config_proposals(RunState& run) {
  const var_table& vars = run.vars;
  int settings = 0;
  for (int i = 0; i < vars.count; ++i)
    if (vars.rows[i].kind == KIND_SET || vars.rows[i].kind == KIND_SET_PATH) ++settings;
  if (settings == 0) return;
  const char* directory = vars.install_directory();

  write_proposal(run, directory, "config.new", CONFIG_TEXT);

  std::string autoexec;
  if (run.driver_installed && run.monitor_index >= 0 && run.monitor_index < MONITOR_ROWS)
    autoexec = "\n" + std::string(directory) + "\\" + monitor_table[run.monitor_index].driver_file + "\n";
  std::string path_line = "PATH=";
  std::string value;
  if (run.dos.get_env("PATH", value)) {
    path_line += value;
    if (path_line.back() != ';') path_line += ';';
  }
  for (int i = 0; i < vars.count; ++i) {
    const install_var& row = vars.rows[i];
    if (row.kind != KIND_SET && row.kind != KIND_SET_PATH) continue;
    if (row.kind == KIND_SET_PATH) path_line += std::string(row.path) + ";";
    autoexec += "set " + std::string(row.name) + "=" + row.path + "\n";
  }
  if (path_line.size() > PROPOSAL_TEXT_MAX) {
    report_unwritten(run, directory, "autoexec.new");
    return;
  }
  write_proposal(run, directory, "autoexec.new", autoexec + path_line + "\n");
}

}  // namespace dosinst
