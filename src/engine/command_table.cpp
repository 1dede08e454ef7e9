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

constexpr CommandEntry COMMANDS[] = {
    {"SET", [](RunState& run, const char* p, long line) { return handle_set(run, p, KIND_SET, line); }},
    {"COPY", handle_copy},
    {"XCOPY", handle_xcopy},
    {"SET_PATH", [](RunState& run, const char* p, long line) { return handle_set(run, p, KIND_SET_PATH, line); }},
    {"DRIVER", handle_driver},
    {"EXECUTE", handle_execute},
    {"DELETE", handle_delete},
    {"SCOPY", handle_scopy},
    {"DIR", handle_dir},
    {"CONTINUE", handle_continue},
    {"RUN", handle_run},
};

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
