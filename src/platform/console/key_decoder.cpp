#include "platform/console/key_decoder.h"

#include <string>

namespace dosinst {

namespace {

constexpr int ESC = 0x1B;
// A control sequence longer than this is broken off and dropped.
constexpr int SEQUENCE_MAX = 32;

Key key_of(KeyKind kind) { return Key{kind, 0}; }

Key single_byte(int c) {
  const auto byte = static_cast<unsigned char>(c);
  KeyKind kind = KeyKind::character;
  if (c == '\r' || c == '\n') {
    kind = KeyKind::enter;
  } else if (c == 0x7F || c == 0x08) {
    kind = KeyKind::backspace;
  } else if (c == 0x15) {
    kind = KeyKind::erase_line;
  } else if (c == 0x04) {
    kind = KeyKind::end_of_file;
  } else if (c < 0x20) {
    kind = KeyKind::control;
  }
  return Key{kind, byte};
}

// The key of "ESC [ parameters final": letters name cursor keys whatever
// their modifiers; "n ~" names the editing keys by number.
Key csi_key(const std::string& parameters, int final_byte) {
  switch (final_byte) {
    case 'D': return key_of(KeyKind::left);
    case 'C': return key_of(KeyKind::right);
    case 'H': return key_of(KeyKind::home);
    case 'F': return key_of(KeyKind::end);
    case '~': break;
    default: return key_of(KeyKind::other);
  }
  const std::string number = parameters.substr(0, parameters.find(';'));
  if (number == "1" || number == "7") return key_of(KeyKind::home);
  if (number == "4" || number == "8") return key_of(KeyKind::end);
  if (number == "3") return key_of(KeyKind::erase_right);
  return key_of(KeyKind::other);
}

// After "ESC [": parameter and intermediate bytes up to a final byte. A gap,
// a byte that cannot be part of the sequence, or an overlong sequence ends
// it as a key that is dropped.
Key read_csi(const ByteSource& source) {
  std::string parameters;
  for (int i = 0; i < SEQUENCE_MAX; ++i) {
    const int c = source(ESCAPE_GAP_MS);
    if (c < 0x20 || c > 0x7E) return key_of(KeyKind::other);
    if (c >= 0x40) {
      // The Linux console's function keys: "ESC [ [ A" to "ESC [ [ E".
      if (c == '[' && i == 0) {
        source(ESCAPE_GAP_MS);
        return key_of(KeyKind::other);
      }
      return csi_key(parameters, c);
    }
    parameters.push_back(static_cast<char>(c));
  }
  return key_of(KeyKind::other);
}

// After "ESC O": one byte names the key.
Key read_ss3(const ByteSource& source) {
  switch (source(ESCAPE_GAP_MS)) {
    case 'D': return key_of(KeyKind::left);
    case 'C': return key_of(KeyKind::right);
    case 'H': return key_of(KeyKind::home);
    case 'F': return key_of(KeyKind::end);
    default: return key_of(KeyKind::other);
  }
}

}  // namespace

Key decode_key(const ByteSource& source) {
  const int c = source(-1);
  if (c < 0) return key_of(KeyKind::none);
  if (c != ESC) return single_byte(c);
  // A lone Esc has nothing behind it; the rest of a sequence follows at once.
  const int next = source(ESCAPE_GAP_MS);
  if (next < 0) return Key{KeyKind::esc, ESC};
  if (next == '[') return read_csi(source);
  if (next == 'O') return read_ss3(source);
  return key_of(KeyKind::other);
}

bool is_sequence_key(KeyKind kind) {
  switch (kind) {
    case KeyKind::left:
    case KeyKind::right:
    case KeyKind::home:
    case KeyKind::end:
    case KeyKind::erase_right:
    case KeyKind::other: return true;
    default: return false;
  }
}

std::string read_key_bytes(const ByteSource& source) {
  std::string out;
  const auto take = [&](int ms) {
    const int c = source(ms);
    if (c >= 0) out.push_back(static_cast<char>(c));
    return c;
  };
  if (take(-1) != ESC) return out;
  const int next = take(ESCAPE_GAP_MS);
  if (next == 'O') {
    take(ESCAPE_GAP_MS);
  } else if (next == '[') {
    for (int i = 0; i < SEQUENCE_MAX; ++i) {
      const int c = take(ESCAPE_GAP_MS);
      if (c < 0x20 || c > 0x7E) break;
      if (c >= 0x40) {
        if (c == '[' && i == 0) take(ESCAPE_GAP_MS);
        break;
      }
    }
  }
  return out;
}

}  // namespace dosinst
