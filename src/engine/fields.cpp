/*
 * Words the refusals for ParsedLine::refusal; none is ever empty, so ok() turns false.
 */
#include "engine/fields.h"

#include "vars/var_table.h"

namespace dosinst {

std::string too_few_words(const char* needed) { return std::string("too few words: ") + needed + " needed"; }

// A label of 12 characters where 8 fit gives "label has 12 characters, at most 8".
std::string over_width(const char* field, std::size_t length, std::size_t width) {
  return std::string(field) + " has " + std::to_string(length) + " characters, at most " +
         std::to_string(width);
}

std::string no_more_variables() {
  return "a variable beyond the " + std::to_string(MAX_VARS) + " that a run can hold";
}

}  // namespace dosinst
