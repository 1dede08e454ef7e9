/*
 * Builds the text of an answers file from the findings of a check, with comments above each key.
 * Keys are written only where the result calls for them: ibm and monitor without an identified
 * display, create when there are directory questions, disks when there are disk prompts.
 */
#include "tools/check/answers_template.h"

#include <set>

#include "display/monitor.h"

namespace dosinst {

namespace {

// The prompt of a SET line without its trailing blanks.
std::string trimmed(const std::string& text) {
  const auto end = text.find_last_not_of(" \t\r\n");
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

}  // namespace

std::string answers_template(const CheckResult& result, std::optional<int> monitor_row) {
  std::string out =
      "# Answers for dosinst --answers FILE, one KEY=VALUE a line. An empty\n"
      "# directory answer takes the script's default.\n";
  if (!monitor_row) {
    out += "\n# This computer is IBM compatible? (Y/N): the display is not identified\nibm=yes\n";
    out += "\n# The monitor menu: a key of";
    for (int i = 0; i < MONITOR_ROWS; ++i) {
      // Three rows share a comment line: rows 0, 3, 6 and 9 start a new one, the others follow a
      // comma.
      out += (i % 3 == 0 ? "\n#  " : ",");
      // The key is a single character, with row 10 as `a`; the string has eleven, so MONITOR_ROWS
      // must not exceed 11.
      out += " " + std::string(1, "0123456789a"[i]) + " " + trimmed(monitor_table[i].display_name);
    }
    out += "\n# or other (no screen driver) or exit\nmonitor=other\n";
  }
  std::set<std::string> named;
  for (const SetQuestion& question : result.questions) {
    // A variable asked again takes the same answer: one key.
    if (!named.insert(question.name).second) continue;
    out += "\n# " + question.file + ":" + std::to_string(question.line) + ", " + question.command + ": " +
           trimmed(question.prompt) + "\n# default: " + question.default_path + "\n" + question.name + "=\n";
  }
  if (!result.questions.empty()) out += "\n# Directory <...> does not exist, create? (Y/N)\ncreate=yes\n";
  if (result.disk_prompts)
    out += "\n# Insert floppy disk \"LABEL\": put in when it is in the set (--disk)\ndisks=auto\n";
  return out;
}

}  // namespace dosinst
