// The fields of a script line as its command reads them, or why the command
// refuses the line. The handler turns a refusal into the parameters message
// of its line; dosinst-check shows the reason.
#pragma once

#include <cstddef>
#include <string>

namespace dosinst {

template <typename Fields>
struct ParsedLine {
  Fields fields;
  std::string refusal;  // empty when the fields are good; else what is wrong, in a few words

  bool ok() const { return refusal.empty(); }
};

// "too few words: `needed` needed"
std::string too_few_words(const char* needed);
// "`field` has N characters, at most `width`"
std::string over_width(const char* field, std::size_t length, std::size_t width);
// The refusal of a definition when the variable table is full.
std::string no_more_variables();

}  // namespace dosinst
