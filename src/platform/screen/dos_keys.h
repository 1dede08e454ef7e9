// DOS keys, as the BIOS keyboard buffer holds them (scan code and
// character), from what a terminal sends and from the names that answers
// files use.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/console/key_decoder.h"
#include "platform/screen/link_protocol.h"

namespace dosinst {

// The DOS key of one terminal key, as read_key_bytes gives it: printable
// characters (UTF-8 ones that code page 437 has, too), Enter, Esc, Tab,
// Backspace, Ctrl and Alt with a letter or digit, the cursor and editing
// keys and F1 to F12, with Shift, Ctrl or Alt as xterm reports them. None
// for what a DOS keyboard cannot type.
std::optional<DosKey> dos_key_from_terminal(const std::string& bytes);

// Reads terminal keys until one that DOS can type, and returns it; none at
// the end of the input. UTF-8 characters are read whole.
std::optional<DosKey> read_dos_key(const ByteSource& source);

// The key that `name` stands for in an answer (between braces, in any
// case): Enter, Esc, Tab, Backspace, Space, Up, Down, Left, Right, Home,
// End, PgUp, PgDn, Ins, Del, F1 to F12, Shift-Tab, Alt-X and Ctrl-X for a
// letter X (Alt also with a digit), "{" and "}".
std::optional<DosKey> named_dos_key(const std::string& name);

// The keys of an answer's KEYS text: characters as they stand, named keys
// in braces. False, with `error` naming the fault, for an unknown name, an
// unclosed brace or a character that DOS cannot type.
bool parse_dos_keys(const std::string& text, std::vector<DosKey>& keys, std::string& error);

// The text that parse_dos_keys reads back as `keys`.
std::string dos_keys_text(const std::vector<DosKey>& keys);

}  // namespace dosinst
