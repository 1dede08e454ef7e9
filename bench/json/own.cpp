/*
 * Writes and reads an event line with the log's own JSON code, giving the benchmark its
 * counterpart to nlohmann-json.
 */
#include "log_lines.h"
#include "platform/log/json.h"

using namespace dosinst;

std::string own_write(const Event& e) {
  // The order of these calls must match nlohmann_write, since the benchmark compares the lines as
  // strings.
  return JsonObject()
      .text("event", e.event)
      .text("dos", e.dos)
      .text("host", e.host)
      .number("bytes", e.bytes)
      .text("sha256", e.sha256)
      .boolean("existed", e.existed)
      .texts("arguments", e.arguments)
      .str();
}

bool own_read(const std::string& line, Event& e) {
  std::map<std::string, JsonValue> m;
  if (!json_parse_object(line, m)) return false;
  // A missing member is no error: operator[] inserts a default JsonValue for it.
  e.event = m["event"].text;
  e.dos = m["dos"].text;
  e.host = m["host"].text;
  e.bytes = m["bytes"].number;
  e.sha256 = m["sha256"].text;
  e.existed = m["existed"].boolean;
  e.arguments = m["arguments"].texts;
  return true;
}
