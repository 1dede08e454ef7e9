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
    {"SET", CommandId::set,
     [](RunState& run, const char* p, long line) {
       return handle_set(run.dos, run.vars, run.first_argument, p, VarKind::KIND_SET, line);
     }},
    {"COPY", CommandId::copy, [](RunState& run, const char* p, long line) { return handle_copy(run.dos, run.copy, run.vars, p, line); }},
    {"XCOPY", CommandId::xcopy,
     [](RunState& run, const char* p, long line) {
       return handle_xcopy(run.dos, run.copy, run.vars, run.script, p, line);
     }},
    {"SET_PATH", CommandId::set_path,
     [](RunState& run, const char* p, long line) {
       return handle_set(run.dos, run.vars, run.first_argument, p, VarKind::KIND_SET_PATH, line);
     }},
    {"DRIVER", CommandId::driver,
     [](RunState& run, const char* p, long line) {
       return handle_driver(run.dos, run.copy, run.vars, run.display, p, line);
     }},
    {"EXECUTE", CommandId::execute, [](RunState& run, const char* p, long line) { return handle_execute(run.dos, run.vars, p, line); }},
    {"DELETE", CommandId::delete_files, [](RunState& run, const char* p, long line) { return handle_delete(run.dos, run.vars, p, line); }},
    {"SCOPY", CommandId::scopy, [](RunState& run, const char* p, long line) { return handle_scopy(run.dos, run.vars, p, line); }},
    {"DIR", CommandId::dir, [](RunState& run, const char* p, long line) { return handle_dir(run.dos, run.vars, p, line); }},
    {"CONTINUE", CommandId::continue_script, [](RunState& run, const char* p, long line) { return handle_continue(run.dos, run.script, p, line); }},
    {"RUN", CommandId::run, [](RunState& run, const char* p, long line) { return handle_run(run.dos, run.vars, p, line); }},
};
// clang-format on

// The rows are in the order of CommandId, so that an id indexes the table.
constexpr bool rows_in_id_order() {
  for (std::size_t i = 0; i < std::size(COMMANDS); ++i)
    if (COMMANDS[i].id != static_cast<CommandId>(i)) return false;
  return true;
}
static_assert(rows_in_id_order() && std::size(COMMANDS) == static_cast<std::size_t>(CommandId::run) + 1);

}  // namespace

std::span<const CommandEntry> command_table() { return COMMANDS; }

namespace {

// Whether the `length` characters at `word` are `keyword` without regard to
// case.
bool is_keyword(const char* word, std::size_t length, const char* keyword) {
  std::size_t i = 0;
  for (; i < length; ++i)
    if (keyword[i] == '\0' || dos_upper(word[i]) != keyword[i]) return false;
  return keyword[i] == '\0';
}

}  // namespace

const CommandEntry* lookup_command(const char* line, const char*& parameters) {
  const char* word = skip_space(line);
  const char* end = word;
  while (*end != '\0' && !is_dos_space(*end)) ++end;
  parameters = skip_space(end);
  for (const auto& entry : COMMANDS)
    if (is_keyword(word, static_cast<std::size_t>(end - word), entry.keyword)) return &entry;
  return nullptr;
}

const CommandEntry* lookup_command(const char* line, std::string& parameters) {
  const char* found = nullptr;
  const CommandEntry* entry = lookup_command(line, found);
  parameters = found;
  return entry;
}

}  // namespace dosinst
