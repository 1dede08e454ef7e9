#include "exec/execute.h"

#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "engine/fields.h"
#include "engine/words.h"
#include "platform/dos_path.h"
#include "platform/streams/output.h"
#include "transfer/disk_label.h"

namespace dosinst {

namespace {

// An EXECUTE or RUN line ready to run: its fields, and the argument vector
// in the form the DOS layer takes it, with a null end. `pointers` points
// into `fields.argv`, so a line is never copied.
struct ExecLine {
  ExecFields fields;
  std::vector<const char*> pointers;

  ExecLine() = default;
  ExecLine(const ExecLine&) = delete;
  ExecLine& operator=(const ExecLine&) = delete;

  const std::string& program_path() const { return fields.argv.front(); }
};

// A word that begins with "@" names a place in the current target.
std::string expand_at(const VarTable& vars, const std::string& word) {
  return vars.current_target() + "\\" + word.substr(1);
}

// Expands the argument words of `text` into `out`; on failure the refusal
// or the missing name is set.
void read_arguments(const VarTable& vars, const char* text, ParsedExec& out) {
  // Any white space separates the arguments; none of it makes an argument.
  std::string word;
  std::vector<std::string>& argv = out.fields.argv;
  while (next_word(text, word)) {
    if (argv.size() - 1 == MAX_ARGUMENTS) {
      out.refusal = "more than " + std::to_string(MAX_ARGUMENTS) + " arguments";
      return;
    }
    if (word[0] == '@') {
      out.fields.at_word = true;
      argv.push_back(expand_at(vars, word));
    } else if (word[0] == '#') {
      std::string name = dos_upper(word.substr(1));
      const InstallVar* row = find_first_var(vars, name);
      if (row == nullptr) {
        out.missing_name = std::move(name);
        return;
      }
      argv.push_back(row->path);
    } else {
      argv.push_back(word);
    }
  }
}

// The length of RUN's command line: the program path, then a blank and each
// argument.
std::size_t command_line_length(const std::vector<std::string>& argv) {
  std::size_t length = argv.front().size();
  for (std::size_t i = 1; i < argv.size(); ++i) length += 1 + argv[i].size();
  return length;
}

// Reads the line into `out`. go_on when the line is ready to run; otherwise
// its message has been printed and no disk has been asked for.
Outcome read_exec_line(Dos& dos, const VarTable& vars, const char* parameters, bool command_line, long line,
                       ExecLine& out) {
  try {
    ParsedExec parsed = parse_exec_fields(vars, parameters, command_line);
    if (!parsed.refusal.empty()) return bad_parameters(dos, line);
    if (parsed.missing_name) {
      say(dos, "\n    Line %ld : name <%s> not present\n", line, parsed.missing_name->c_str());
      return Outcome::stop;
    }
    out.fields = std::move(parsed.fields);
    for (const std::string& argument : out.fields.argv) out.pointers.push_back(argument.c_str());
    out.pointers.push_back(nullptr);
  } catch (const std::bad_alloc&) {
    say(dos, "\n    Line %ld : not enough memory\n", line);
    return Outcome::stop;
  }
  return Outcome::go_on;
}

Outcome cannot_start(Dos& dos, const ExecLine& x, long line) {
  say(dos, "\n    Line %ld : error of execute program <%s>\n", line, x.program_path().c_str());
  return Outcome::stop;
}

}  // namespace

ParsedExec parse_exec_fields(const VarTable& vars, const char* parameters, bool command_line) {
  ParsedExec out;
  ExecFields& f = out.fields;
  const char* p = parameters;
  if (!next_word(p, f.label) || !next_word(p, f.program_word)) {
    out.refusal = too_few_words("label and program");
    return out;
  }
  const char* argument_text = skip_space(p);
  const std::size_t argument_length = std::string_view(argument_text).size();
  if (f.label.size() > EXEC_LABEL_MAX) {
    out.refusal = over_width("label", f.label.size(), EXEC_LABEL_MAX);
  } else if (f.program_word.size() > PROGRAM_WORD_MAX) {
    out.refusal = over_width("program", f.program_word.size(), PROGRAM_WORD_MAX);
  } else if (argument_length > ARGUMENT_TEXT_MAX) {
    out.refusal = over_width("argument text", argument_length, ARGUMENT_TEXT_MAX);
  }
  if (!out.refusal.empty()) return out;
  f.at_word = f.program_word[0] == '@';
  f.argv.push_back(f.at_word ? expand_at(vars, f.program_word) : f.program_word);
  if (f.argv.front().size() > PROGRAM_PATH_MAX) {
    out.refusal = over_width("program path", f.argv.front().size(), PROGRAM_PATH_MAX);
    return out;
  }
  read_arguments(vars, argument_text, out);
  if (out.ok() && command_line && command_line_length(f.argv) > COMMAND_LINE_MAX)
    out.refusal = over_width("command line", command_line_length(f.argv), COMMAND_LINE_MAX);
  return out;
}

Outcome handle_execute(Dos& dos, const VarTable& vars, const char* parameters, long line) {
  ExecLine x;
  if (const Outcome read = read_exec_line(dos, vars, parameters, false, line, x); read != Outcome::go_on)
    return read;
  if (check_disk_label(dos, x.fields.label) == Outcome::exit_user) return Outcome::exit_user;
  // The program's own exit status does not matter to the installation.
  if (dos.start_program(x.program_path().c_str(), x.pointers.data()) == -1) return cannot_start(dos, x, line);
  return Outcome::go_on;
}

Outcome handle_run(Dos& dos, const VarTable& vars, const char* parameters, long line) {
  ExecLine x;
  if (const Outcome read = read_exec_line(dos, vars, parameters, true, line, x); read != Outcome::go_on)
    return read;
  if (check_disk_label(dos, x.fields.label) == Outcome::exit_user) return Outcome::exit_user;
  // Neither is the interpreter's.
  if (dos.run_interpreter(x.pointers.data()) == -1) return cannot_start(dos, x, line);
  return Outcome::go_on;
}

}  // namespace dosinst
