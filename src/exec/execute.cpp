#include "exec/execute.h"

#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "engine/words.h"
#include "platform/dos_path.h"
#include "platform/streams/output.h"
#include "transfer/disk_label.h"

namespace dosinst {

namespace {

// One EXECUTE or RUN line as read: the disk label, and the argument vector
// with the program path first. `pointers` holds the vector in the form the
// DOS layer takes it, with a null end; it points into `argv`, so a line is
// never copied.
struct ExecLine {
  std::string label;
  std::vector<std::string> argv;
  std::vector<const char*> pointers;

  ExecLine() = default;
  ExecLine(const ExecLine&) = delete;
  ExecLine& operator=(const ExecLine&) = delete;

  const std::string& program_path() const { return argv.front(); }
};

// A word that begins with "@" names a place in the current target.
std::string expand_at(const VarTable& vars, const std::string& word) {
  return vars.current_target() + "\\" + word.substr(1);
}

// Expands the argument words of `text` into `out`. go_on when they are
// ready; otherwise the message has been printed.
Outcome read_arguments(Dos& dos, const VarTable& vars, const char* text, long line, ExecLine& out) {
  // Any white space separates the arguments; none of it makes an argument.
  std::string word;
  while (next_word(text, word)) {
    if (out.argv.size() - 1 == MAX_ARGUMENTS) return bad_parameters(dos, line);
    if (word[0] == '@') {
      out.argv.push_back(expand_at(vars, word));
    } else if (word[0] == '#') {
      const std::string name = dos_upper(word.substr(1));
      const InstallVar* row = find_first_var(vars, name);
      if (row == nullptr) {
        say(dos, "\n    Line %ld : name <%s> not present\n", line, name.c_str());
        return Outcome::stop;
      }
      out.argv.push_back(row->path);
    } else {
      out.argv.push_back(word);
    }
  }
  return Outcome::go_on;
}

// Reads the label, the program word and the arguments of the line and
// expands them. go_on when the line is ready to run; otherwise its message
// has been printed and no disk has been asked for.
Outcome read_exec_line(Dos& dos, const VarTable& vars, const char* parameters, long line, ExecLine& out) {
  const char* p = parameters;
  std::string program_word;
  if (!next_word(p, out.label) || !next_word(p, program_word)) return bad_parameters(dos, line);
  const char* argument_text = skip_space(p);
  if (out.label.size() > EXEC_LABEL_MAX || program_word.size() > PROGRAM_WORD_MAX ||
      std::string_view(argument_text).size() > ARGUMENT_TEXT_MAX)
    return bad_parameters(dos, line);
  try {
    out.argv.push_back(program_word[0] == '@' ? expand_at(vars, program_word) : program_word);
    if (out.program_path().size() > PROGRAM_PATH_MAX) return bad_parameters(dos, line);
    if (const Outcome read = read_arguments(dos, vars, argument_text, line, out); read != Outcome::go_on)
      return read;
    for (const std::string& argument : out.argv) out.pointers.push_back(argument.c_str());
    out.pointers.push_back(nullptr);
  } catch (const std::bad_alloc&) {
    say(dos, "\n    Line %ld : not enough memory\n", line);
    return Outcome::stop;
  }
  return Outcome::go_on;
}

// The length of RUN's command line: the program path, then a blank and each
// argument.
std::size_t command_line_length(const ExecLine& x) {
  std::size_t length = x.program_path().size();
  for (std::size_t i = 1; i < x.argv.size(); ++i) length += 1 + x.argv[i].size();
  return length;
}

Outcome cannot_start(Dos& dos, const ExecLine& x, long line) {
  say(dos, "\n    Line %ld : error of execute program <%s>\n", line, x.program_path().c_str());
  return Outcome::stop;
}

}  // namespace

Outcome handle_execute(Dos& dos, const VarTable& vars, const char* parameters, long line) {
  ExecLine x;
  if (const Outcome read = read_exec_line(dos, vars, parameters, line, x); read != Outcome::go_on)
    return read;
  if (check_disk_label(dos, x.label) == Outcome::exit_user) return Outcome::exit_user;
  // The program's own exit status does not matter to the installation.
  if (dos.start_program(x.program_path().c_str(), x.pointers.data()) == -1) return cannot_start(dos, x, line);
  return Outcome::go_on;
}

Outcome handle_run(Dos& dos, const VarTable& vars, const char* parameters, long line) {
  ExecLine x;
  if (const Outcome read = read_exec_line(dos, vars, parameters, line, x); read != Outcome::go_on)
    return read;
  if (command_line_length(x) > COMMAND_LINE_MAX) return bad_parameters(dos, line);
  if (check_disk_label(dos, x.label) == Outcome::exit_user) return Outcome::exit_user;
  // Neither is the interpreter's.
  if (dos.run_interpreter(x.pointers.data()) == -1) return cannot_start(dos, x, line);
  return Outcome::go_on;
}

}  // namespace dosinst
