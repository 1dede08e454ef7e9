// Keys from the bytes a terminal sends: single bytes, a lone Esc, and the
// escape sequences of the cursor and function keys, each taken whole.
#pragma once

#include <functional>
#include <string>

namespace dosinst {

enum class KeyKind {
  none,         // the input has ended
  character,    // a byte from 0x20 other than 0x7F; UTF-8 bytes come one at a time
  enter,        // CR or LF
  backspace,    // 0x7F or 0x08
  erase_line,   // Ctrl-U
  end_of_file,  // Ctrl-D
  control,      // any other control byte
  esc,          // Esc with nothing behind it
  left,
  right,
  home,
  end,
  erase_right,  // Delete
  other,        // any other escape sequence: Up, Down, function keys, Alt with a key
};

struct Key {
  KeyKind kind = KeyKind::none;
  unsigned char byte = 0;  // the byte of a single-byte key
};

// Where keys come from: the next byte that arrives within `ms` milliseconds
// (any time at all when `ms` is negative), or -1 when none came or the input
// has ended.
using ByteSource = std::function<int(int ms)>;

// How long the rest of an escape sequence may take to follow its Esc.
constexpr int ESCAPE_GAP_MS = 30;

// Reads one key: one byte, or a whole escape sequence.
Key decode_key(const ByteSource& source);

// True for the keys that an escape sequence makes.
bool is_sequence_key(KeyKind kind);

// The bytes of one key as they came, for those who tell more keys apart:
// one byte; a lone Esc; Esc and the byte after it (Alt with a key); or a
// whole "ESC [" or "ESC O" sequence, as decode_key takes it. Empty when the
// input has ended.
std::string read_key_bytes(const ByteSource& source);

}  // namespace dosinst
