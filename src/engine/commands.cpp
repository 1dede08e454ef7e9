/*
 * Turns a script line into a handler call in two steps: lookup_command() splits off the keyword
 * and finds its code, and run_command() switches on that code. An unknown keyword travels as -1
 * and is reported in the second step, after which the script goes on.
 */
#include "engine/commands.h"


#include "display/driver.h"
#include "engine/continue.h"
#include "engine/words.h"
#include "exec/execute.h"
#include "platform/dos_path.h"
#include "platform/streams/output.h"
#include "transfer/copy.h"
#include "transfer/delete.h"
#include "transfer/scopy.h"
#include "vars/vars.h"

namespace dosinst {

// The codes must match the cases in run_command(); they are not the row positions, as SET in row 0
// has code 1.
const command_entry command_table[COMMAND_COUNT] = {
    {"SET", 1},     {"COPY", 0},  {"XCOPY", 2}, {"SET_PATH", 3}, {"DRIVER", 4},   {"EXECUTE", 5},
    {"DELETE", 6},  {"SCOPY", 7}, {"DIR", 8},   {"CONTINUE", 9}, {"RUN", 10},
};

int lookup_command(const char* line, std::string& parameters) {
  const char* p = line;
  std::string word;
  next_word(p, word);
  // Filled in even when the word turns out to be unknown. For "xcopy A B" it is "A B", and the
  // code returned is 2.
  parameters = skip_space(p);
  word = dos_upper(word);
  for (const auto& entry : command_table)
    if (word == entry.keyword) return entry.code;
  return -1;
}

Outcome run_command(RunState& run, int code, const std::string& parameters) {
  // Points into the caller's string, which must stay unchanged until the handler returns.
  const char* params = parameters.c_str();
  const long line = run.line_number();
  switch (code) {
    case 0: return handle_copy(run, params, line);
    case 1: return handle_set(run, params, KIND_SET, line);
    case 2: return handle_xcopy(run, params, line);
    case 3: return handle_set(run, params, KIND_SET_PATH, line);
    case 4: return handle_driver(run, params, line);
    case 5: return handle_execute(run, params, line);
    case 6: return handle_delete(run, params, line);
    case 7: return handle_scopy(run, params, line);
    case 8: return handle_dir(run, params, line);
    case 9: return handle_continue(run, params, line);
    case 10: return handle_run(run, params, line);
    default:
      say(run.dos, "\n    Line %ld : undefinite command\n", line);
      return Outcome::go_on;
  }
}

}  // namespace dosinst

namespace dosinst {
Outcome bad_parameters(RunState& run, long line) {
  say(run.dos, "\n    Line %ld : command parametrs are not valid\n", line);
  return Outcome::stop;
}
}  // namespace dosinst
