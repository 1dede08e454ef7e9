#include "engine/command_table.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "display/driver.h"
#include "engine/continue.h"
#include "engine/script.h"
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

// The keys spread over 16 slots by one multiplication, each slot holding
// at most one row (its index, or NO_ROW): a word's key is compared with
// one keyword only.
constexpr Key SPREAD = 0xafbd67f9619699cf;
constexpr unsigned SLOT_BITS = 4;
constexpr unsigned char NO_ROW = 0xff;
constexpr std::size_t slot_of(Key key) {
  return static_cast<std::size_t>((key * SPREAD) >> (64 - SLOT_BITS));
}

constexpr auto SLOTS = [] {
  std::array<unsigned char, std::size_t{1} << SLOT_BITS> slots{};
  for (auto& slot : slots) slot = NO_ROW;
  for (std::size_t k = 0; k < KEYS.size(); ++k) {
    if (slots[slot_of(KEYS[k])] != NO_ROW) throw "two keywords in one slot: choose another SPREAD";
    slots[slot_of(KEYS[k])] = static_cast<unsigned char>(k);
  }
  return slots;
}();

const CommandEntry* row_of_key(Key key) {
  const unsigned char row = SLOTS[slot_of(key)];
  return row != NO_ROW && KEYS[row] == key ? &COMMANDS[row] : nullptr;
}

}  // namespace

namespace {

// Whether `c` ends a word: a NUL or white space, told by one test of a bit.
constexpr std::uint64_t WORD_ENDS = std::uint64_t{1} | std::uint64_t{1} << ' ' | std::uint64_t{1} << '\t' |
                                    std::uint64_t{1} << '\n' | std::uint64_t{1} << '\v' |
                                    std::uint64_t{1} << '\f' | std::uint64_t{1} << '\r';
constexpr bool ends_word(unsigned char c) { return c <= ' ' && ((WORD_ENDS >> c) & 1) != 0; }

// The key with each of its small letters made a capital, as dos_upper()
// does, all eight at once: a byte below 128 that is at least 'a' and below
// '{' loses its bit of 32.
constexpr Key upper_key(Key key) {
  constexpr Key ONES = 0x0101010101010101;
  constexpr Key HIGH = ONES * 0x80;
  const Key seven_bits = key & ~HIGH;
  const Key from_a = seven_bits + ONES * (0x80 - 'a');      // the high bit: at least 'a'
  const Key from_brace = seven_bits + ONES * (0x80 - '{');  // the high bit: at least '{'
  const Key small = from_a & ~from_brace & ~key & HIGH;
  return key - (small >> 2);
}
static_assert(upper_key(key_of("set_path", 8)) == key_of("SET_PATH", 8));
static_assert([] {
  for (int c = 0; c < 256; ++c)
    if (upper_key(Key{static_cast<unsigned char>(c)} << 8) !=
        Key{static_cast<unsigned char>(dos_upper(static_cast<char>(c)))} << 8)
      return false;
  return true;
}());

}  // namespace

const CommandEntry* lookup_command(const char* line, const char*& parameters) {
  const auto* word = reinterpret_cast<const unsigned char*>(skip_space(line));
  // The key of the word, taken while its end is sought; a longer word's end
  // is sought on its own.
  Key key = 0;
  std::size_t length = 0;
  for (; length < KEY_CHARACTERS && !ends_word(word[length]); ++length)
    key |= Key{word[length]} << (8 * length);
  key = upper_key(key);
  const bool longer = length == KEY_CHARACTERS && !ends_word(word[length]);
  while (!ends_word(word[length])) ++length;
  parameters = skip_space(reinterpret_cast<const char*>(word + length));
  // No keyword is longer than a key, and a word never holds a NUL, so no
  // two words of different length have one key.
  if (length == 0 || longer) return nullptr;
  return row_of_key(key);
}

const CommandEntry* lookup_stored_command(const char* line, const char*& parameters) {
  static_assert(LineList::TEXT_READABLE == KEY_CHARACTERS);
  if constexpr (std::endian::native != std::endian::little) return lookup_command(line, parameters);
  // A word at the start of the line is the common case: one test of a bit.
  const auto first = static_cast<unsigned char>(*line);
  const char* word = ends_word(first) && first != '\0' ? skip_space(line) : line;
  Key bytes = 0;
  std::memcpy(&bytes, word, KEY_CHARACTERS);
  // The first byte up to a blank, exactly (its high bit is the lowest set);
  // the bits above it may be wrong.
  constexpr Key ONES = 0x0101010101010101;
  const Key low = (bytes - ONES * (' ' + 1)) & ~bytes & (ONES * 0x80);
  const Key end = low & (Key{0} - low);
  const std::size_t length = static_cast<std::size_t>(std::countr_zero(low)) / 8;
  // A word of a full key or longer, an empty one, or one that holds a
  // control character goes the byte-wise way.
  if (low == 0 || length == 0 || !ends_word(static_cast<unsigned char>(word[length])))
    return lookup_command(line, parameters);
  parameters = word[length] == '\0' ? word + length : skip_space(word + length);
  // The bytes below the end, made capitals.
  const Key key = upper_key(bytes & ((end >> 7) - 1));
  return row_of_key(key);
}

const CommandEntry* lookup_command(const char* line, std::string& parameters) {
  const char* found = nullptr;
  const CommandEntry* entry = lookup_command(line, found);
  parameters = found;
  return entry;
}

}  // namespace dosinst
