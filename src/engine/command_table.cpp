#include "engine/command_table.h"

#include "display/driver.h"
#include "engine/continue.h"
#include "engine/words.h"
#include "exec/execute.h"
#include "platform/dos_path.h"
#include "transfer/copy.h"
#include "transfer/delete.h"
#include "transfer/scopy.h"
#include "vars/vars.h"

namespace dosinst {

namespace {

// Each row hands its handler the parts of the run that the command uses.
// clang-format off
constexpr CommandEntry COMMANDS[] = {
    {"SET",
     [](RunState& run, const char* p, long line) {
       return handle_set(run.dos, run.vars, run.first_argument, p, VarKind::KIND_SET, line);
     }},
    {"COPY", [](RunState& run, const char* p, long line) { return handle_copy(run.dos, run.copy, run.vars, p, line); }},
    {"XCOPY",
     [](RunState& run, const char* p, long line) {
       return handle_xcopy(run.dos, run.copy, run.vars, run.script, p, line);
     }},
    {"SET_PATH",
     [](RunState& run, const char* p, long line) {
       return handle_set(run.dos, run.vars, run.first_argument, p, VarKind::KIND_SET_PATH, line);
     }},
    {"DRIVER",
     [](RunState& run, const char* p, long line) {
       return handle_driver(run.dos, run.copy, run.vars, run.display, p, line);
     }},
    {"EXECUTE", [](RunState& run, const char* p, long line) { return handle_execute(run.dos, run.vars, p, line); }},
    {"DELETE", [](RunState& run, const char* p, long line) { return handle_delete(run.dos, run.vars, p, line); }},
    {"SCOPY", [](RunState& run, const char* p, long line) { return handle_scopy(run.dos, run.vars, p, line); }},
    {"DIR", [](RunState& run, const char* p, long line) { return handle_dir(run.dos, run.vars, p, line); }},
    {"CONTINUE", [](RunState& run, const char* p, long line) { return handle_continue(run.dos, run.script, p, line); }},
    {"RUN", [](RunState& run, const char* p, long line) { return handle_run(run.dos, run.vars, p, line); }},
};
// clang-format on

}  // namespace

std::span<const CommandEntry> command_table() { return COMMANDS; }

const CommandEntry* lookup_command(const char* line, std::string& parameters) {
  const char* p = line;
  std::string word;
  next_word(p, word);
  parameters = skip_space(p);
  word = dos_upper(word);
  for (const auto& entry : COMMANDS)
    if (word == entry.keyword) return &entry;
  return nullptr;
}

}  // namespace dosinst
