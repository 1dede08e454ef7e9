// The parts of a DOS path: drive, rooted or relative, components.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dosinst {

struct DosPath {
  int drive = 0;        // 1 = A, ...; 0 when the path names no drive
  bool rooted = false;  // begins with a separator
  std::vector<std::string> parts;
};

// Splits `text`: an optional "X:", then components separated by '\' or '/'
// (repeated separators count as one). False for a drive that is not a letter.
bool split_dos_path(const char* text, DosPath& out);

// Applies `parts` to the directory `base` (components from the root):
// "." is dropped, ".." goes one level up and stays at the root.
std::vector<std::string> apply_dos_parts(std::vector<std::string> base,
                                         const std::vector<std::string>& parts);

// Drive letters. The drive number of a letter is 1 for A (or a) up to 26
// for Z; any other character gives its code minus 64 after upper-casing as
// well, a number that names no drive ('@' gives 0, the current drive).
int drive_number(char letter);
bool is_drive_letter(char c);
// Whether `text` begins with a character and a colon: the drive of a path.
bool has_drive_prefix(std::string_view text);
// "X:", the drive `letter` as a path names it.
std::string drive_prefix(char letter);

// The letters a to z made upper case; every other byte stays.
constexpr char dos_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
std::string dos_upper(std::string text);
bool dos_equal_nocase(const std::string& a, const std::string& b);
// Whether `text` ends with `tail`, compared as dos_equal_nocase does.
bool ends_with_nocase(const std::string& text, const char* tail);

// The DOS paths a program path is tried as, in order: a name without an
// extension with ".com", ".exe" and ".bat" appended, then as written.
std::vector<std::string> program_candidates(const char* dos_path);

// A label in the name.extension form a directory search reports: up to eight
// characters as they stand, a longer one with a dot after its eighth.
std::string label_search_form(const std::string& label);

}  // namespace dosinst
