/*
 * Converts between the 11 stored bytes of a short name and its text, and compares stored names.
 * Case is folded for ASCII letters only; bytes from 0x80 up stay as they are.
 */
#include "platform/fat/fat_names.h"

namespace dosinst {

namespace {

std::uint8_t upper(std::uint8_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 'a' + 'A') : c;
}

std::string trimmed(const std::uint8_t* p, int n) {
  while (n > 0 && p[n - 1] == ' ') --n;
  return std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
}

}  // namespace

std::string fat_search_form(const std::uint8_t raw[11]) {
  std::uint8_t name[11];
  for (int i = 0; i < 11; ++i) name[i] = raw[i];
  // Changed in the copy, so the caller's raw entry keeps its stored byte.
  if (name[0] == 0x05) name[0] = 0xE5;
  std::string text = trimmed(name, 8);
  const std::string extension = trimmed(name + 8, 3);
  if (!extension.empty()) text += "." + extension;
  return text;
}

bool fat_short_name(const std::string& component, std::uint8_t out[11]) {
  if (component.empty() || component == "." || component == "..") return false;
  for (int i = 0; i < 11; ++i) out[i] = ' ';
  const std::size_t dot = component.find('.');
  const std::size_t name_end = dot == std::string::npos ? component.size() : dot;
  if (name_end == 0) return false;
  for (std::size_t i = 0; i < name_end && i < 8; ++i) out[i] = upper(static_cast<std::uint8_t>(component[i]));
  if (dot != std::string::npos) {
    // Only the first dot divides: "archive.tar.gz" gives "ARCHIVE TAR", and "a.b.c" has the
    // extension "B.C".
    for (std::size_t i = 0; dot + 1 + i < component.size() && i < 3; ++i)
      out[8 + i] = upper(static_cast<std::uint8_t>(component[dot + 1 + i]));
  }
  // A stored first byte of 0xE5 marks a deleted entry, so a name that begins with it is stored
  // with 0x05.
  if (out[0] == 0xE5) out[0] = 0x05;
  return true;
}

bool fat_names_equal(const std::uint8_t a[11], const std::uint8_t b[11]) {
  for (int i = 0; i < 11; ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

}  // namespace dosinst
