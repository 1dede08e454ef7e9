#include "exec/execute.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/command.h"
#include "engine/words.h"
#include "platform/dos_path.h"
#include "platform/streams/output.h"
#include "transfer/disk_label.h"

namespace dosinst {

argument_allocator argument_alloc = [](std::size_t size) { return std::malloc(size); };

namespace {

// Room for one expanded argument.
constexpr std::size_t ARGUMENT_SPACE = 16384;

// One EXECUTE or RUN line as read: the disk label, the program path and the
// argument vector. The argument copies belong to the line; they are given
// back, from the last to the first, when the line is done with, whichever
// way it ends.
struct exec_line {
  std::string label;
  char program_path[PROGRAM_PATH_MAX + 1] = {};
  char* argv[ARGUMENT_VECTOR_SIZE] = {};
  int argument_count = 0;

  exec_line() = default;
  exec_line(const exec_line&) = delete;
  exec_line& operator=(const exec_line&) = delete;
  ~exec_line() {
    for (int i = argument_count; i >= 1; --i) std::free(argv[i]);
  }
};

// `first`, `second` and `third` one after the other in `out`, a field of
// `size` bytes. False, with `out` left empty, when they do not fit.
bool join_into(char* out, std::size_t size, const char* first, const char* second, const char* third) {
  const std::size_t a = std::strlen(first);
  const std::size_t b = std::strlen(second);
  const std::size_t c = std::strlen(third);
  if (a + b + c >= size) {
    out[0] = '\0';
    return false;
  }
  std::memcpy(out, first, a);
  std::memcpy(out + a, second, b);
  std::memcpy(out + a + b, third, c + 1);
  return true;
}

// A word that begins with "@" names a place in the current target.
bool expand_at(const VarTable& vars, const std::string& word, char* out, std::size_t size) {
  return join_into(out, size, vars.current_target(), "\\", word.c_str() + 1);
}

// Reads the label, the program word and the arguments of the line and
// expands them. go_on when the line is ready to run; otherwise its message
// has been printed and no disk has been asked for.
Outcome read_exec_line(Dos& dos, const VarTable& vars, const char* parameters, long line, exec_line& out) {
  const char* p = parameters;
  std::string program_word;
  if (!next_word(p, out.label) || !next_word(p, program_word)) return bad_parameters(dos, line);
  const char* argument_text = skip_space(p);
  if (out.label.size() > EXEC_LABEL_MAX || program_word.size() > PROGRAM_WORD_MAX ||
      std::strlen(argument_text) > ARGUMENT_TEXT_MAX)
    return bad_parameters(dos, line);

  const bool path_fits =
      program_word[0] == '@'
          ? expand_at(vars, program_word, out.program_path, sizeof out.program_path)
          : join_into(out.program_path, sizeof out.program_path, program_word.c_str(), "", "");
  if (!path_fits) return bad_parameters(dos, line);
  out.argv[0] = out.program_path;

  // Any white space separates the arguments; none of it makes an argument.
  std::vector<char> space(ARGUMENT_SPACE);
  char* buffer = space.data();
  const char* cursor = argument_text;
  std::string word;
  while (next_word(cursor, word)) {
    if (out.argument_count == MAX_ARGUMENTS) return bad_parameters(dos, line);
    bool fits = true;
    if (word[0] == '@') {
      fits = expand_at(vars, word, buffer, ARGUMENT_SPACE);
    } else if (word[0] == '#') {
      word = dos_upper(word);
      const char* name = word.c_str() + 1;
      const int row = find_first_var(vars, name);
      if (row < 0) {
        say(dos, "\n    Line %ld : name <%s> not present\n", line, name);
        return Outcome::stop;
      }
      fits = join_into(buffer, ARGUMENT_SPACE, vars.rows[row].path, "", "");
    } else {
      fits = join_into(buffer, ARGUMENT_SPACE, word.c_str(), "", "");
    }
    if (!fits) return bad_parameters(dos, line);

    const std::size_t length = std::strlen(buffer);
    char* copy = static_cast<char*>(argument_alloc(length + 1));
    if (copy == nullptr) {
      say(dos, "\n    Line %ld : not enough memory\n", line);
      return Outcome::stop;
    }
    std::memcpy(copy, buffer, length + 1);
    out.argv[++out.argument_count] = copy;
  }
  out.argv[out.argument_count + 1] = nullptr;
  return Outcome::go_on;
}

// The length of RUN's command line: the program path, then a blank and each
// argument.
std::size_t command_line_length(const exec_line& x) {
  std::size_t length = std::strlen(x.program_path);
  for (int i = 1; i <= x.argument_count; ++i) length += 1 + std::strlen(x.argv[i]);
  return length;
}

Outcome cannot_start(Dos& dos, const exec_line& x, long line) {
  say(dos, "\n    Line %ld : error of execute program <%s>\n", line, x.program_path);
  return Outcome::stop;
}

}  // namespace

Outcome handle_execute(Dos& dos, const VarTable& vars, const char* parameters, long line) {
  exec_line x;
  if (const Outcome read = read_exec_line(dos, vars, parameters, line, x); read != Outcome::go_on) return read;
  if (check_disk_label(dos, x.label) == Outcome::exit_user) return Outcome::exit_user;
  // The program's own exit status does not matter to the installation.
  if (dos.start_program(x.program_path, x.argv) == -1) return cannot_start(dos, x, line);
  return Outcome::go_on;
}

Outcome handle_run(Dos& dos, const VarTable& vars, const char* parameters, long line) {
  exec_line x;
  if (const Outcome read = read_exec_line(dos, vars, parameters, line, x); read != Outcome::go_on) return read;
  if (command_line_length(x) > COMMAND_LINE_MAX) return bad_parameters(dos, line);
  if (check_disk_label(dos, x.label) == Outcome::exit_user) return Outcome::exit_user;
  // Neither is the interpreter's.
  if (dos.run_interpreter(x.argv) == -1) return cannot_start(dos, x, line);
  return Outcome::go_on;
}

}  // namespace dosinst
