// Word splitting of script lines: words are runs of characters other than
// white space (blank, tab, line feed, vertical tab, form feed, carriage return).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace dosinst {

inline bool is_dos_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

inline const char* skip_space(const char* p) {
  while (*p != '\0' && is_dos_space(*p)) ++p;
  return p;
}

// Takes the word at or after `p` into `word` and moves `p` behind it. False
// (and `word` empty) when only white space is left.
inline bool next_word(const char*& p, std::string& word) {
  p = skip_space(p);
  word.clear();
  while (*p != '\0' && !is_dos_space(*p)) word.push_back(*p++);
  return !word.empty();
}

// Up to `limit` words of `text`; further words are not taken.
inline std::vector<std::string> split_words(const char* text, std::size_t limit) {
  std::vector<std::string> words;
  std::string word;
  while (words.size() < limit && next_word(text, word)) words.push_back(word);
  return words;
}

}  // namespace dosinst
