// One event line of the run log, written and read back by each JSON
// implementation under comparison.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Event {
  std::string event, dos, host, sha256;
  std::int64_t bytes = 0;
  bool existed = false;
  std::vector<std::string> arguments;
};

std::string own_write(const Event& e);
bool own_read(const std::string& line, Event& e);
std::string nlohmann_write(const Event& e);
bool nlohmann_read(const std::string& line, Event& e);
