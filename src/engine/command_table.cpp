#include "engine/command_table.h"

#include <array>
#include <cstdint>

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

// Each keyword as a number, its characters as the bytes from the lowest
// up: a line's word, its letters made capitals the same way, is compared
// with every keyword in one step, in registers.
using Key = std::uint64_t;
constexpr std::size_t KEY_CHARACTERS = sizeof(Key);

constexpr Key key_of(const char* word, std::size_t length) {
  Key key = 0;
  for (std::size_t i = 0; i < length; ++i)
    key |= Key{static_cast<unsigned char>(dos_upper(word[i]))} << (8 * i);
  return key;
}

constexpr auto KEYS = [] {
  std::array<Key, std::size(COMMANDS)> keys{};
  for (std::size_t k = 0; k < std::size(COMMANDS); ++k) {
    std::size_t length = 0;
    while (COMMANDS[k].keyword[length] != '\0') ++length;
    if (length == 0 || length > KEY_CHARACTERS) throw "a keyword longer than a key holds";
    keys[k] = key_of(COMMANDS[k].keyword, length);
  }
  return keys;
}();

}  // namespace

namespace {

// Whether `c` ends a word: a NUL or white space, told by one test of a bit.
constexpr std::uint64_t WORD_ENDS = std::uint64_t{1} | std::uint64_t{1} << ' ' | std::uint64_t{1} << '\t' |
                                    std::uint64_t{1} << '\n' | std::uint64_t{1} << '\v' |
                                    std::uint64_t{1} << '\f' | std::uint64_t{1} << '\r';
constexpr bool ends_word(unsigned char c) { return c <= ' ' && ((WORD_ENDS >> c) & 1) != 0; }

}  // namespace

const CommandEntry* lookup_command(const char* line, const char*& parameters) {
  const auto* word = reinterpret_cast<const unsigned char*>(skip_space(line));
  // The key of the word, taken while its end is sought; a longer word's end
  // is sought on its own.
  Key key = 0;
  std::size_t length = 0;
  for (; length < KEY_CHARACTERS && !ends_word(word[length]); ++length)
    key |= Key{static_cast<unsigned char>(dos_upper(static_cast<char>(word[length])))} << (8 * length);
  const bool longer = length == KEY_CHARACTERS && !ends_word(word[length]);
  while (!ends_word(word[length])) ++length;
  parameters = skip_space(reinterpret_cast<const char*>(word + length));
  // No keyword is longer than a key, and a word never holds a NUL, so no
  // two words of different length have one key.
  if (length == 0 || longer) return nullptr;
  for (std::size_t k = 0; k < KEYS.size(); ++k)
    if (key == KEYS[k]) return &COMMANDS[k];
  return nullptr;
}

const CommandEntry* lookup_command(const char* line, std::string& parameters) {
  const char* found = nullptr;
  const CommandEntry* entry = lookup_command(line, found);
  parameters = found;
  return entry;
}

}  // namespace dosinst
