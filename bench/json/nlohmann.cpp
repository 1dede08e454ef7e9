#include <nlohmann/json.hpp>

#include "log_lines.h"

// The order of the members is kept, as in the log.
using json = nlohmann::ordered_json;

std::string nlohmann_write(const Event& e) {
  json j;
  j["event"] = e.event;
  j["dos"] = e.dos;
  j["host"] = e.host;
  j["bytes"] = e.bytes;
  j["sha256"] = e.sha256;
  j["existed"] = e.existed;
  j["arguments"] = e.arguments;
  // A path that is not UTF-8 cannot be written byte for byte; the log's own
  // writer keeps such bytes, here they would be replaced.
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

bool nlohmann_read(const std::string& line, Event& e) {
  const json j = json::parse(line, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return false;
  e.event = j.value("event", "");
  e.dos = j.value("dos", "");
  e.host = j.value("host", "");
  e.bytes = j.value("bytes", std::int64_t{0});
  e.sha256 = j.value("sha256", "");
  e.existed = j.value("existed", false);
  e.arguments = j.value("arguments", std::vector<std::string>{});
  return true;
}
