#include "tools/check/set_check.h"

#include <algorithm>
#include <set>

#include "display/driver.h"
#include "display/monitor.h"
#include "engine/command_table.h"
#include "engine/continue.h"
#include "engine/words.h"
#include "exec/execute.h"
#include "platform/dos_path.h"
#include "tools/check/packed_end.h"
#include "transfer/copy.h"
#include "transfer/delete.h"
#include "transfer/disk_label.h"
#include "transfer/scopy.h"
#include "vars/path_prompt.h"
#include "vars/vars.h"

namespace dosinst {

namespace {

// A script of the chain the run goes through: the disk it is read from and
// its name there, and the labels its lines ask for.
struct ChainLink {
  std::string label;  // upper case
  std::string name;   // upper case
  std::set<std::string> labels_asked;
};

// What the check keeps while it walks the set, as a run would.
struct CheckState {
  CheckState(Dos& dos_, const CheckSetup& setup_, CheckResult& result_)
      : dos(dos_), setup(setup_), result(result_) {}

  Dos& dos;
  const CheckSetup& setup;
  CheckResult& result;
  VarTable vars;  // each path is the default a run that takes every default gets
  std::vector<ChainLink> chain;
  // The script being checked and the line being looked at.
  std::string file;
  const LineTable* lines = nullptr;
  std::size_t index = 0;
  long line = 0;
  // The line of a CONTINUE whose fields are good: the run leaves the script
  // there. 0 for none.
  long replaced_at = 0;
  // Set by a CONTINUE whose script is there: the next script.
  std::optional<std::pair<std::string, std::string>> next;  // label, name as written
};

void report(CheckState& s, bool error, std::string text, long line = 0) {
  s.result.findings.push_back(Finding{s.file, line != 0 ? line : s.line, error, std::move(text)});
}
void error(CheckState& s, std::string text) { report(s, true, std::move(text)); }
void warning(CheckState& s, std::string text) { report(s, false, std::move(text)); }

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// The run writes into the current target; before any definition that is
// the root of the current drive.
void warn_no_target(CheckState& s, const char* command, const char* what) {
  if (s.vars.rows.empty())
    warning(s,
            std::string(command) + " " + what + " the root of the current drive: no variable is defined yet");
}

void warn_at_before_variables(CheckState& s, const char* command) {
  if (s.vars.rows.empty())
    warning(s, std::string(command) +
                   ": \"@\" before any variable is defined stands for the root of the current drive");
}

// Puts the disk labelled `label` in the drive, as the label check of a run
// does. True when the files of the line can be looked for on it.
bool select_disk(CheckState& s, const std::string& label) {
  if (!s.chain.empty()) s.chain.back().labels_asked.insert(dos_upper(label));
  if (!s.setup.disks_given || !disk_has_label(s.dos, label)) s.result.disk_prompts = true;
  if (!s.setup.disks_given) return false;
  s.dos.change_disk(label.c_str());
  if (disk_has_label(s.dos, label)) return true;
  error(s, "no disk of the set has the label " + quoted(label));
  return false;
}

// Whether the file `path` is on the disk in the drive. A path on another
// drive is not on a distribution disk: it counts as there.
bool on_disk(CheckState& s, const std::string& path) {
  if (has_drive_prefix(path) && drive_number(path[0]) != s.dos.current_drive()) return true;
  const int handle = s.dos.open_file(path.c_str(), OpenMode::read);
  if (handle < 0) return false;
  s.dos.close_file(handle);
  return true;
}

// Whether the file `path` on the disk in the drive reads to its end, as a
// copy reads it: a damaged image (a cluster chain that loops, leaves the
// volume or ends before the size) fails there. A path on another drive is
// not read.
bool reads_to_end(CheckState& s, const std::string& path) {
  if (has_drive_prefix(path) && drive_number(path[0]) != s.dos.current_drive()) return true;
  const int handle = s.dos.open_file(path.c_str(), OpenMode::read);
  if (handle < 0) return false;
  char buffer[16384];
  long n;
  while ((n = s.dos.read_file(handle, buffer, sizeof buffer)) > 0) {
  }
  s.dos.close_file(handle);
  return n == 0;
}

void need_file(CheckState& s, const char* command, const std::string& label, const std::string& path) {
  if (!on_disk(s, path))
    error(s, std::string(command) + ": file " + quoted(path) + " is not on disk " + quoted(label));
  else if (!reads_to_end(s, path))
    error(s, std::string(command) + ": file " + quoted(path) + " cannot be read to its end");
}

// The fields of a line are refused: the parameters message of a run.
void refused(CheckState& s, const char* command, const std::string& why) {
  error(s, std::string(command) + ": " + why);
}

void check_set_line(CheckState& s, const char* command, VarKind kind, const char* parameters) {
  const ParsedLine<SetFields> parsed = parse_set_fields(s.vars, parameters);
  if (!parsed.ok()) return refused(s, command, parsed.refusal);
  const std::string& default_path = parsed.fields.default_path;
  std::string path;
  if (default_path[0] == '@') {
    // Based on the first argument of the run, which only the run knows.
    path = default_path.substr(1);
  } else {
    path = default_path;
    const char* why = nullptr;
    switch (path_form(s.dos, default_path)) {
      case PathForm::good: break;
      case PathForm::no_drive: why = "it has no drive letter and colon"; break;
      case PathForm::current_drive: why = "it is on the drive of the distribution disks"; break;
      case PathForm::invalid_drive:
        if (s.setup.drives_given) why = "its drive is none of those given with --drive";
        break;
      case PathForm::relative: why = "it does not start at the root of its drive"; break;
    }
    if (why == nullptr && std::any_of(path.begin(), path.end(), [](unsigned char c) { return c >= 0x80; }))
      why = "it holds characters beyond ASCII, which the directory question refuses";
    if (why != nullptr)
      warning(s, std::string(command) + ": default " + quoted(default_path) + " is not a valid path: " + why);
  }
  s.vars.rows.push_back(InstallVar{kind, dos_upper(parsed.fields.name), path});
  s.result.questions.push_back(SetQuestion{command, dos_upper(parsed.fields.name), default_path,
                                           parsed.fields.prompt, s.file, s.line});
}

void check_set_cmd(CheckState& s, const char* p) { check_set_line(s, "SET", VarKind::KIND_SET, p); }
void check_set_path(CheckState& s, const char* p) {
  check_set_line(s, "SET_PATH", VarKind::KIND_SET_PATH, p);
}

void check_dir(CheckState& s, const char* parameters) {
  const ParsedLine<DirFields> parsed = parse_dir_fields(s.vars, parameters);
  if (!parsed.ok()) return refused(s, "DIR", parsed.refusal);
  const std::string& name = parsed.fields.name;
  std::string directory;
  if (const InstallVar* found = find_latest_var(s.vars, name)) {
    directory = found->path;
  } else if (!s.dos.get_env(name.c_str(), directory)) {
    warning(s, "DIR: no SET, SET_PATH or DIR line before this one defines " + name +
                   "; a run stops unless the DOS environment holds it");
  }
  s.vars.rows.push_back(InstallVar{VarKind::KIND_DIR, name, directory});
}

void check_copy(CheckState& s, const char* parameters) {
  const ParsedLine<CopyFields> parsed = parse_copy_fields(parameters, s.vars.current_target());
  if (!parsed.ok()) return refused(s, "COPY", parsed.refusal);
  warn_no_target(s, "COPY", "writes into");
  if (select_disk(s, parsed.fields.label)) need_file(s, "COPY", parsed.fields.label, parsed.fields.name);
}

void check_xcopy(CheckState& s, const char* parameters) {
  const ParsedLine<XcopyFields> parsed = parse_xcopy_fields(parameters, s.vars.current_target());
  if (!parsed.ok()) refused(s, "XCOPY", parsed.refusal);
  else warn_no_target(s, "XCOPY", "writes into");
  // The block's lines are the block's, whatever the XCOPY line holds.
  const long xcopy_line = s.line;
  while (s.index + 1 < s.lines->lines.size()) {
    const ScriptLine& part_line = s.lines->lines[++s.index];
    s.line = part_line.line_index + 1;
    const ParsedLine<XcopyPart> part = parse_xcopy_part(part_line.text);
    if (!part.ok()) {
      refused(s, "XCOPY part line", part.refusal);
    } else if (part.fields.end) {
      return;
    } else if (select_disk(s, part.fields.label)) {
      need_file(s, "XCOPY", part.fields.label, part.fields.source);
    }
  }
  report(s, true, "XCOPY: block without END", xcopy_line);
}

void check_scopy(CheckState& s, const char* parameters) {
  const ParsedLine<ScopyFields> parsed = parse_scopy_fields(parameters, s.vars.current_target());
  if (!parsed.ok()) return refused(s, "SCOPY", parsed.refusal);
  const ScopyFields& f = parsed.fields;
  warn_no_target(s, "SCOPY", "writes into");
  const bool on_target = f.source[0] == '@';
  if (on_target) warn_at_before_variables(s, "SCOPY");
  if (!select_disk(s, f.label) || on_target) return;
  if (!on_disk(s, f.source_path)) return need_file(s, "SCOPY", f.label, f.source_path);
  const PackedEnd end = packed_end(s.dos, f.source_path.c_str());
  if (end.read_failed) error(s, "SCOPY: file " + quoted(f.source_path) + " cannot be read to its end");
  if (end.cut)
    warning(s, "SCOPY: the last record of " + quoted(f.source_path) +
                   " is cut short: " + std::to_string(end.have) + " of its " + std::to_string(end.want) +
                   " data bytes are there");
}

void check_delete(CheckState& s, const char* parameters) {
  const ParsedLine<std::string> parsed = parse_delete_fields(parameters);
  if (!parsed.ok()) return refused(s, "DELETE", parsed.refusal);
  warn_no_target(s, "DELETE", "removes from");
}

void check_driver(CheckState& s, const char* parameters) {
  const std::string label = driver_label(parameters);
  if (label.empty()) {
    warning(s, "DRIVER without a disk label copies no driver, yet autoexec.new is to load one");
    return;
  }
  warn_no_target(s, "DRIVER", "copies the driver into");
  if (!select_disk(s, label)) return;
  // The driver files the disk lacks, each with the monitors that need it.
  std::vector<std::pair<std::string, std::string>> missing;
  for (int row = 0; row < MONITOR_ROWS; ++row) {
    const std::string file = monitor_table[row].driver_file;
    std::string name = monitor_table[row].display_name;
    name.erase(name.find_last_not_of(' ') + 1);
    auto known = std::find_if(missing.begin(), missing.end(), [&](const auto& m) { return m.first == file; });
    if (known != missing.end()) {
      known->second += ", " + name;
    } else if (!on_disk(s, file)) {
      missing.emplace_back(file, name);
    }
  }
  // The driver this machine's run copies is an error; the others only
  // another machine needs.
  if (s.setup.monitor_row) {
    const std::string own = monitor_table[*s.setup.monitor_row].driver_file;
    const auto it =
        std::find_if(missing.begin(), missing.end(), [&](const auto& m) { return m.first == own; });
    if (it != missing.end()) {
      error(s, "DRIVER: file " + quoted(own) + ", the driver of this machine's monitor, is not on disk " +
                   quoted(label));
      missing.erase(it);
    }
  }
  if (missing.empty()) return;
  std::string text = "DRIVER: disk " + quoted(label) + " lacks the drivers of some monitors:";
  for (std::size_t i = 0; i < missing.size(); ++i)
    text += (i == 0 ? " " : "; ") + missing[i].first + " (" + missing[i].second + ")";
  warning(s, text);
}

void check_exec(CheckState& s, const char* command, bool run, const char* parameters) {
  const ParsedExec parsed = parse_exec_fields(s.vars, parameters, run);
  if (parsed.missing_name)
    return error(s, std::string(command) + ": \"#" + *parsed.missing_name +
                        "\": no SET, SET_PATH or DIR line before this one defines " + *parsed.missing_name);
  if (!parsed.ok()) return refused(s, command, parsed.refusal);
  const ExecFields& f = parsed.fields;
  if (f.at_word) warn_at_before_variables(s, command);
  if (!select_disk(s, f.label) || run || f.program_word[0] == '@') return;
  const auto candidates = program_candidates(f.program_word.c_str());
  if (std::none_of(candidates.begin(), candidates.end(),
                   [&](const std::string& c) { return on_disk(s, c); })) {
    std::string tried;
    for (const std::string& c : candidates) tried += (tried.empty() ? "" : ", ") + c;
    error(s, std::string(command) + ": program " + quoted(f.program_word) + " is not on disk " +
                 quoted(f.label) + " (looked for " + tried + ")");
  }
}

void check_execute(CheckState& s, const char* p) { check_exec(s, "EXECUTE", false, p); }
void check_run(CheckState& s, const char* p) { check_exec(s, "RUN", true, p); }

void check_continue(CheckState& s, const char* parameters) {
  const ParsedLine<ContinueFields> parsed = parse_continue_fields(parameters);
  if (!parsed.ok()) return refused(s, "CONTINUE", parsed.refusal);
  const ContinueFields& f = parsed.fields;
  s.replaced_at = s.line;
  // Without the disks there is one folder, and the next script is read
  // from it whatever the label.
  const bool on_its_disk = select_disk(s, f.label);
  if (s.setup.disks_given && !on_its_disk) return;
  if (on_its_disk && !on_disk(s, f.script_name)) return need_file(s, "CONTINUE", f.label, f.script_name);
  s.next = std::make_pair(f.label, f.script_name);
}

// Each command's check; the compiler names a command of the table that has
// none.
void check_command(CheckState& s, CommandId id, const char* parameters) {
  switch (id) {
    case CommandId::set: return check_set_cmd(s, parameters);
    case CommandId::copy: return check_copy(s, parameters);
    case CommandId::xcopy: return check_xcopy(s, parameters);
    case CommandId::set_path: return check_set_path(s, parameters);
    case CommandId::driver: return check_driver(s, parameters);
    case CommandId::execute: return check_execute(s, parameters);
    case CommandId::delete_files: return check_delete(s, parameters);
    case CommandId::scopy: return check_scopy(s, parameters);
    case CommandId::dir: return check_dir(s, parameters);
    case CommandId::continue_script: return check_continue(s, parameters);
    case CommandId::run: return check_run(s, parameters);
  }
}

// The command word of a line, for the message about an unknown one.
std::string command_word(const char* text) {
  std::string word;
  next_word(text, word);
  return word;
}

// Checks the lines of one script. A CONTINUE ends it: what follows in its
// file never runs.
void check_script(CheckState& s) {
  for (s.index = 0; s.index < s.lines->lines.size(); ++s.index) {
    const ScriptLine& line = s.lines->lines[s.index];
    s.line = line.line_index + 1;
    if (s.replaced_at != 0) {
      warning(s, "not reachable: the CONTINUE on line " + std::to_string(s.replaced_at) +
                     " puts another script in the place of this one");
      return;
    }
    std::string parameters;
    const CommandEntry* command = lookup_command(line.text, parameters);
    if (command == nullptr) {
      error(s, "undefined command " + quoted(command_word(line.text)));
      continue;
    }
    check_command(s, command->id, parameters.c_str());
  }
}

// The labels asked for from the link `from` to the end of the chain: a
// cycle that asks for one disk only never shows a disk prompt again.
bool cycle_prompts(const CheckState& s, std::size_t from) {
  std::set<std::string> labels;
  for (std::size_t i = from; i < s.chain.size(); ++i)
    labels.insert(s.chain[i].labels_asked.begin(), s.chain[i].labels_asked.end());
  return labels.size() > 1;
}

}  // namespace

int CheckResult::errors() const {
  return static_cast<int>(
      std::count_if(findings.begin(), findings.end(), [](const Finding& f) { return f.error; }));
}

int CheckResult::warnings() const { return static_cast<int>(findings.size()) - errors(); }

CheckResult check_set(Dos& dos, const CheckSetup& setup, const LineTable& first,
                      const std::string& first_dos_name, const std::string& first_shown) {
  CheckResult result;
  CheckState s(dos, setup, result);
  LineTable table;
  const LineTable* lines = &first;
  s.file = first_shown;
  s.chain.push_back(
      ChainLink{setup.disks_given ? disk_label(dos) : std::string(), dos_upper(first_dos_name), {}});
  for (;;) {
    ++result.scripts;
    s.lines = lines;
    s.next.reset();
    s.replaced_at = 0;
    check_script(s);
    if (!s.next) break;
    const auto [label, name] = *s.next;
    const long continue_line = s.line;
    const std::string continue_file = s.file;
    // Scripts repeat when a CONTINUE leads back to one already run.
    const ChainLink link{setup.disks_given ? dos_upper(label) : std::string(), dos_upper(name), {}};
    const auto again = std::find_if(s.chain.begin(), s.chain.end(), [&](const ChainLink& c) {
      return c.label == link.label && c.name == link.name;
    });
    if (again != s.chain.end()) {
      if (!cycle_prompts(s, static_cast<std::size_t>(again - s.chain.begin())))
        report(s, false,
               "CONTINUE leads back to " + quoted(name) +
                   ": the scripts repeat without end, with no disk prompt to leave them",
               continue_line);
      break;
    }
    if (!load_script(dos, name.c_str(), table)) {
      // Without the disks the script may well be on another disk.
      s.file = continue_file;
      report(s, setup.disks_given,
             setup.disks_given ? "CONTINUE: script " + quoted(name) + " cannot be read"
                               : "CONTINUE: script " + quoted(name) +
                                     " is not beside this one; give the disks (--disk) to follow it",
             continue_line);
      break;
    }
    lines = &table;
    s.file = setup.shown_name(label, name);
    s.chain.push_back(link);
  }
  return result;
}

std::string format_finding(const Finding& f) {
  return f.file + ":" + std::to_string(f.line) + ": " + (f.error ? "error: " : "warning: ") + f.text;
}

}  // namespace dosinst
