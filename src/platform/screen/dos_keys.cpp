/*
 * Turns terminal bytes, key names and whole answer texts into BIOS pairs of scan code and
 * character, and writes such pairs back as text. Terminal bytes are sorted by length and first
 * byte into control, plain, UTF-8, escape-sequence and Alt keys, each decoded by small helpers
 * over shared tables. Names go through the same tables, so {F1} and the terminal's F1 get the same
 * codes. A cursor, function or Alt key carries 0 as its character; a character from 80h up carries
 * 0 as its scan code.
 */
#include "platform/screen/dos_keys.h"

#include <cctype>
#include <cstring>

#include "platform/screen/cp437.h"

namespace dosinst {

namespace {

constexpr int ESC = 0x1B;

// The scan code of each printable ASCII character on a US keyboard, from
// blank to tilde.
constexpr unsigned char ASCII_SCAN[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33,
    0x0C, 0x34, 0x35,                                                              // blank to /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,                    // 0 to 9
    0x27, 0x27, 0x33, 0x0D, 0x34, 0x35, 0x03,                                      // : to @
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,  // A to M
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,  // N to Z
    0x1A, 0x2B, 0x1B, 0x07, 0x0C, 0x29,                                            // [ to `
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,  // a to m
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,  // n to z
    0x1A, 0x2B, 0x1B, 0x29,                                                        // { to ~
};

// The values index the four-entry scan code arrays, so their order must match the order in those
// arrays.
enum Modifier { plain, shift, ctrl, alt };

// A cursor or editing key: its scan codes plain, with Shift, with Ctrl and
// with Alt (the BIOS gives Shift the plain code).
struct ExtendedKey {
  const char* name;
  unsigned char scan[4];
};

constexpr ExtendedKey EXTENDED[] = {
    {"Up", {0x48, 0x48, 0x8D, 0x98}},   {"Down", {0x50, 0x50, 0x91, 0xA0}},
    {"Left", {0x4B, 0x4B, 0x73, 0x9B}}, {"Right", {0x4D, 0x4D, 0x74, 0x9D}},
    {"Home", {0x47, 0x47, 0x77, 0x97}}, {"End", {0x4F, 0x4F, 0x75, 0x9F}},
    {"PgUp", {0x49, 0x49, 0x84, 0x99}}, {"PgDn", {0x51, 0x51, 0x76, 0xA1}},
    {"Ins", {0x52, 0x52, 0x92, 0xA2}},  {"Del", {0x53, 0x53, 0x93, 0xA3}},
};

const ExtendedKey* extended(const char* name) {
  for (const auto& key : EXTENDED)
    if (std::strcmp(key.name, name) == 0) return &key;
  return nullptr;
}

// Dereferences the lookup unchecked, so `name` must be spelled as in EXTENDED, case included; the
// callers here pass literals from it.
DosKey extended_key(const char* name, Modifier modifier) { return DosKey{extended(name)->scan[modifier], 0}; }

// F1 to F12 (number 1 to 12).
DosKey function_key(int number, Modifier modifier) {
  // F1 to F10 have consecutive codes for each modifier: Ctrl-F3 is 5Eh + 3 - 1 = 60h. F11 and F12
  // lie apart and count from their own bases: plain F12 is 85h + 12 - 11 = 86h.
  if (number <= 10) {
    static constexpr unsigned char BASE[4] = {0x3B, 0x54, 0x5E, 0x68};
    return DosKey{static_cast<std::uint8_t>(BASE[modifier] + number - 1), 0};
  }
  static constexpr unsigned char BASE[4] = {0x85, 0x87, 0x89, 0x8B};
  return DosKey{static_cast<std::uint8_t>(BASE[modifier] + number - 11), 0};
}

std::optional<DosKey> character_key(unsigned char c) {
  if (c >= 0x20 && c < 0x7F) return DosKey{ASCII_SCAN[c - 0x20], c};
  return std::nullopt;
}

// The switch must come before the letter rule, since 08h, 09h, 0Ah and 0Dh also lie in 1 to 26: a
// terminal sends the same byte for Ctrl-M and Enter, and here it counts as Enter.
std::optional<DosKey> control_key(unsigned char c) {
  switch (c) {
    case '\r':
    case '\n': return DosKey{0x1C, 0x0D};
    case '\t': return DosKey{0x0F, 0x09};
    case 0x08:
    case 0x7F: return DosKey{0x0E, 0x08};
    case ESC: return DosKey{0x01, 0x1B};
    case 0x00: return DosKey{0x03, 0x00};
    case 0x1C: return DosKey{0x2B, 0x1C};
    case 0x1D: return DosKey{0x1B, 0x1D};
    case 0x1E: return DosKey{0x07, 0x1E};
    case 0x1F: return DosKey{0x0C, 0x1F};
    default: break;
  }
  // Ctrl-C arrives as 3: 'a' + 3 - 1 is 'c', whose scan code 2Eh goes with the character 03h.
  if (c >= 1 && c <= 26) return DosKey{ASCII_SCAN['a' + c - 1 - 0x20], c};  // Ctrl with a letter
  return std::nullopt;
}

std::optional<DosKey> alt_key(unsigned char c) {
  // Subtracting 20h is the table's offset, not a change of case; both cases of a letter have the
  // same scan code there.
  if (std::isalpha(c)) return DosKey{ASCII_SCAN[c - 0x20], 0};
  if (c >= '1' && c <= '9') return DosKey{static_cast<std::uint8_t>(0x78 + c - '1'), 0};
  if (c == '0') return DosKey{0x81, 0};
  if (c == '-') return DosKey{0x82, 0};
  if (c == '=') return DosKey{0x83, 0};
  return std::nullopt;
}

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl).
Modifier modifier_of(int parameter) {
  // With several modifiers held one wins, Ctrl before Alt before Shift: 6 leaves bits 5 (Shift and
  // Ctrl) and gives Ctrl.
  const int bits = parameter - 1;
  if (bits & 4) return ctrl;
  if (bits & 2) return alt;
  if (bits & 1) return shift;
  return plain;
}

// Serves both "ESC [" and "ESC O" sequences, which share these final letters; P to S are F1 to F4.
std::optional<DosKey> letter_key(char final_byte, Modifier modifier) {
  switch (final_byte) {
    case 'A': return extended_key("Up", modifier);
    case 'B': return extended_key("Down", modifier);
    case 'C': return extended_key("Right", modifier);
    case 'D': return extended_key("Left", modifier);
    case 'H': return extended_key("Home", modifier);
    case 'F': return extended_key("End", modifier);
    case 'P':
    case 'Q':
    case 'R':
    case 'S': return function_key(final_byte - 'P' + 1, modifier);
    case 'Z': return DosKey{0x0F, 0};  // Shift-Tab
    default: return std::nullopt;
  }
}

std::optional<DosKey> tilde_key(int number, Modifier modifier) {
  switch (number) {
    case 1:
    case 7: return extended_key("Home", modifier);
    case 2: return extended_key("Ins", modifier);
    case 3: return extended_key("Del", modifier);
    case 4:
    case 8: return extended_key("End", modifier);
    case 5: return extended_key("PgUp", modifier);
    case 6: return extended_key("PgDn", modifier);
    default: break;
  }
  // F1 to F12: 11-15, 17-21, 23, 24.
  static constexpr int NUMBERS[12] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24};
  // The position gives the key, which bridges the gaps in the numbers: 17 stands at index 5 and is
  // F6, while 16 matches nothing.
  for (int f = 0; f < 12; ++f)
    if (NUMBERS[f] == number) return function_key(f + 1, modifier);
  return std::nullopt;
}

// "ESC [ parameters final".
std::optional<DosKey> csi_key(const std::string& body) {
  if (body.empty()) return std::nullopt;
  // The Linux console's F1 to F5: "ESC [ [ A" to "ESC [ [ E".
  if (body.size() == 2 && body[0] == '[' && body[1] >= 'A' && body[1] <= 'E')
    return function_key(body[1] - 'A' + 1, plain);
  const char final_byte = body.back();
  const std::string parameters = body.substr(0, body.size() - 1);
  int first = 0;
  // 1 is xterm's value for no modifier, used when the sequence has no second parameter.
  int second = 1;
  std::size_t i = 0;
  // The bound stops the growth long before an int could overflow; a digit left over is then not
  // the ';' expected next, and the sequence is refused.
  for (; i < parameters.size() && std::isdigit(static_cast<unsigned char>(parameters[i])) && first < 1000;
       ++i)
    first = first * 10 + (parameters[i] - '0');
  if (i < parameters.size()) {
    if (parameters[i] != ';') return std::nullopt;
    second = 0;
    for (++i;
         i < parameters.size() && std::isdigit(static_cast<unsigned char>(parameters[i])) && second < 1000;
         ++i)
      second = second * 10 + (parameters[i] - '0');
    // A third parameter or any stray character makes the sequence unknown. "1;5A" passes with 1
    // and 5, which gives Ctrl-Up, scan code 8Dh.
    if (i < parameters.size()) return std::nullopt;
  }
  const Modifier modifier = modifier_of(second);
  if (final_byte == '~') return tilde_key(first, modifier);
  return letter_key(final_byte, modifier);
}

}  // namespace

std::optional<DosKey> dos_key_from_terminal(const std::string& bytes) {
  if (bytes.empty()) return std::nullopt;
  const auto first = static_cast<unsigned char>(bytes[0]);
  if (bytes.size() == 1) {
    if (first < 0x20 || first == 0x7F) return control_key(first);
    return character_key(first);
  }
  if (first != ESC) {
    const int c = cp437_from_utf8(bytes);
    // Also catches the -1 for a character that code page 437 lacks.
    if (c < 0x80) return std::nullopt;
    return DosKey{0, static_cast<std::uint8_t>(c)};
  }
  const std::string body = bytes.substr(2);
  if (bytes[1] == '[') return csi_key(body);
  // The length check lets "ESC O" alone go on to the Alt rule and count as Alt-O, while "ESC ["
  // alone has already been refused as an empty sequence.
  if (bytes[1] == 'O' && body.size() == 1) return letter_key(body[0], plain);
  if (bytes.size() == 2) return alt_key(static_cast<unsigned char>(bytes[1]));
  return std::nullopt;
}

std::optional<DosKey> read_dos_key(const ByteSource& source) {
  for (;;) {
    std::string bytes = read_key_bytes(source);
    if (bytes.empty()) return std::nullopt;
    // The continuation bytes of a UTF-8 character follow its first at once.
    const auto lead = static_cast<unsigned char>(bytes[0]);
    // The lead byte tells how many bytes follow: C3h one, E2h two, F0h three. ASCII and escape
    // sequences need none.
    const int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    for (int i = 0; i < more; ++i) {
      const int c = source(ESCAPE_GAP_MS);
      if (c < 0) break;
      bytes.push_back(static_cast<char>(c));
    }
    if (auto key = dos_key_from_terminal(bytes)) return key;
  }
}

std::optional<DosKey> named_dos_key(const std::string& name) {
  std::string lower;
  for (const char c : name) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  const auto is = [&](const char* n) { return lower == n; };
  if (is("{") || is("}")) return character_key(static_cast<unsigned char>(name[0]));
  if (is("enter")) return control_key('\r');
  if (is("esc")) return control_key(ESC);
  if (is("tab")) return control_key('\t');
  if (is("backspace")) return control_key(0x08);
  if (is("space")) return character_key(' ');
  if (is("shift-tab")) return DosKey{0x0F, 0};
  for (const auto& key : EXTENDED) {
    std::string n;
    for (const char* p = key.name; *p != '\0'; ++p) n.push_back(static_cast<char>(std::tolower(*p)));
    if (lower == n) return DosKey{key.scan[plain], 0};
  }
  if (lower.size() >= 2 && lower[0] == 'f' && std::isdigit(static_cast<unsigned char>(lower[1]))) {
    int number = 0;
    for (std::size_t i = 1; i < lower.size(); ++i) {
      // Tested before each digit, so the number cannot run on to an overflow: F120 reaches 120 and
      // is refused below.
      if (!std::isdigit(static_cast<unsigned char>(lower[i])) || number > 12) return std::nullopt;
      number = number * 10 + (lower[i] - '0');
    }
    if (number >= 1 && number <= 12) return function_key(number, plain);
    return std::nullopt;
  }
  if (lower.size() == 5 && lower.compare(0, 4, "alt-") == 0)
    return alt_key(static_cast<unsigned char>(lower[4]));
  // Keeps the letter's own scan code, so the named Ctrl-M (32h, 0Dh) stays distinct from Enter
  // (1Ch, 0Dh), unlike the single byte from a terminal.
  if (lower.size() == 6 && lower.compare(0, 5, "ctrl-") == 0 &&
      std::isalpha(static_cast<unsigned char>(lower[5])))
    return DosKey{ASCII_SCAN[lower[5] - 0x20], static_cast<std::uint8_t>(lower[5] - 'a' + 1)};
  return std::nullopt;
}

bool parse_dos_keys(const std::string& text, std::vector<DosKey>& keys, std::string& error) {
  // On failure `keys` keeps the keys read before the fault.
  keys.clear();
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '{') {
      // "{}}" names the closing brace itself.
      const std::size_t close = text.find('}', i + 2);
      // The search starts two past the '{', so a name has at least one character and "{}" alone
      // counts as unclosed.
      if (i + 1 >= text.size() || close == std::string::npos) {
        error = "an unclosed '{' in the keys '" + text + "'";
        return false;
      }
      const std::string name = text.substr(i + 1, close - i - 1);
      const auto key = named_dos_key(name);
      if (!key) {
        error = "no key is named {" + name + "}";
        return false;
      }
      keys.push_back(*key);
      i = close + 1;
      continue;
    }
    std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    // A character cut off at the end of the text must not carry `i` past it; its partial bytes
    // then fail the lookup.
    if (length > text.size() - i) length = text.size() - i;
    const std::string one = text.substr(i, length);
    const int dos = cp437_from_utf8(one);
    if (dos < 0) {
      error = "the character '" + one + "' cannot be typed on DOS";
      return false;
    }
    // Below 80h the lookup yields only 20h to 7Eh, so character_key has a value to dereference
    // here. A line break was refused above; it has to be written {Enter}.
    keys.push_back(dos < 0x80 ? *character_key(static_cast<unsigned char>(dos))
                              : DosKey{0, static_cast<std::uint8_t>(dos)});
    i += length;
  }
  return true;
}

std::string dos_keys_text(const std::vector<DosKey>& keys) {
  // The names of the keys that are not characters, by their codes.
  struct Named {
    DosKey key;
    const char* name;
  };
  static const Named NAMED[] = {
      {{0x1C, 0x0D}, "Enter"},     {{0x01, 0x1B}, "Esc"},       {{0x0F, 0x09}, "Tab"},
      {{0x0E, 0x08}, "Backspace"}, {{0x0F, 0x00}, "Shift-Tab"},
  };
  std::string out;
  for (const DosKey& key : keys) {
    bool done = false;
    // Both codes are compared, so Ctrl-H (23h, 08h) is not written as Backspace (0Eh, 08h).
    for (const auto& named : NAMED)
      if (named.key == key) {
        out += std::string("{") + named.name + "}";
        done = true;
      }
    if (done) continue;
    if (key.ascii == '{' || key.ascii == '}') {
      out += std::string("{") + static_cast<char>(key.ascii) + "}";
    } else if (key.ascii >= 0x20 && key.ascii != 0x7F && key.ascii != 0xFF) {
      // 7Fh and FFh are kept out because their glyphs would not read back as the same code: the
      // blank of FFh would return as 20h.
      out += cp437_glyph(key.ascii);
    } else if (key.ascii >= 1 && key.ascii <= 26) {
      out += std::string("{Ctrl-") + static_cast<char>('A' + key.ascii - 1) + "}";
    } else if (key.ascii == 0) {
      std::string name;
      for (const auto& e : EXTENDED)
        if (e.scan[plain] == key.scan) name = e.name;
      for (int f = 1; f <= 12 && name.empty(); ++f)
        if (function_key(f, plain) == key) name = "F" + std::to_string(f);
      for (int c = 'A'; c <= 'Z' && name.empty(); ++c)
        if (alt_key(static_cast<unsigned char>(c)) == key) name = std::string("Alt-") + static_cast<char>(c);
      for (const int c : {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '-', '='})
        if (name.empty() && alt_key(static_cast<unsigned char>(c)) == key)
          name = std::string("Alt-") + static_cast<char>(c);
      if (!name.empty()) out += "{" + name + "}";
    }
  }
  return out;
}

}  // namespace dosinst
