/*
 * Works on DOS path text alone, without looking at any disk. split_dos_path leaves "." and ".."
 * among the components, and apply_dos_parts resolves them against a base directory. Components
 * keep the case they were written in; comparisons fold only a to z.
 */
#include "platform/dos_path.h"

#include <cstring>

namespace dosinst {

std::string dos_upper(std::string text) {
  for (char& c : text) c = dos_upper(c);
  return text;
}

// The cast keeps bytes from 0x80 up positive, so they give numbers above 26 instead of negative
// ones.
int drive_number(char letter) { return static_cast<unsigned char>(dos_upper(letter)) - ('A' - 1); }

bool is_drive_letter(char c) {
  const char upper = dos_upper(c);
  return upper >= 'A' && upper <= 'Z';
}

bool has_drive_prefix(std::string_view text) { return text.size() >= 2 && text[1] == ':'; }

std::string drive_prefix(char letter) { return {letter, ':'}; }

bool dos_equal_nocase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (dos_upper(a[i]) != dos_upper(b[i])) return false;
  return true;
}

bool ends_with_nocase(const std::string& text, const char* tail) {
  const std::size_t n = std::strlen(tail);
  // The size test comes first because the unsigned subtraction would wrap for a shorter text.
  return text.size() >= n && dos_equal_nocase(text.substr(text.size() - n), tail);
}

bool split_dos_path(const char* text, DosPath& out) {
  out = DosPath{};
  const char* p = text;
  if (has_drive_prefix(p)) {
    if (!is_drive_letter(p[0])) return false;
    out.drive = drive_number(p[0]);
    p += 2;
  }
  out.rooted = (*p == '\\' || *p == '/');
  std::string part;
  // The closing NUL counts as a separator, so the last component is stored before the loop ends:
  // "C:\A\\B" gives drive 3, rooted, parts A and B.
  for (;; ++p) {
    if (*p == '\\' || *p == '/' || *p == '\0') {
      if (!part.empty()) out.parts.push_back(part);
      part.clear();
      if (*p == '\0') break;
    } else {
      part.push_back(*p);
    }
  }
  return true;
}

std::vector<std::string> apply_dos_parts(std::vector<std::string> base,
                                         const std::vector<std::string>& parts) {
  for (const auto& part : parts) {
    if (part == ".") continue;
    if (part == "..") {
      if (!base.empty()) base.pop_back();
      continue;
    }
    base.push_back(part);
  }
  return base;
}

std::string label_search_form(const std::string& label) {
  if (label.size() <= 8) return label;
  // Characters past the eleventh are dropped: "INSTALLDISK1" gives "INSTALLD.ISK".
  return label.substr(0, 8) + "." + label.substr(8, 3);
}

std::vector<std::string> program_candidates(const char* dos_path) {
  // The last component: what follows the last separator or the drive.
  const char* name = has_drive_prefix(dos_path) ? dos_path + 2 : dos_path;
  for (const char* p = name; *p != '\0'; ++p)
    if (*p == '\\' || *p == '/') name = p + 1;
  std::vector<std::string> candidates;
  // Only a dot in the last component counts: "C:\V1.0\SETUP" still gets the three extensions.
  if (*name != '\0' && std::strchr(name, '.') == nullptr)
    for (const char* extension : {".com", ".exe", ".bat"})
      candidates.push_back(std::string(dos_path) + extension);
  candidates.emplace_back(dos_path);
  return candidates;
}

}  // namespace dosinst
