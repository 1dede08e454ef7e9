// Writes and reads N event lines of the run log with the log's own JSON and
// with nlohmann-json, and prints the time of each, in one process.
//   compare [N]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "log_lines.h"

namespace {

// The steady clock never steps back, so a change of the system time cannot distort a result; work
// hands its output back through its captures.
double seconds_of(auto&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 200000;
  std::vector<Event> events(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    Event& e = events[static_cast<std::size_t>(i)];
    e.event = i % 2 ? "file_replaced" : "file_created";
    e.dos = "C:\\APP\\SUB\\F" + std::to_string(i) + ".DAT";
    e.host = "/home/user/dos/c/APP/SUB/F" + std::to_string(i) + ".DAT";
    e.sha256 = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    e.bytes = 1234567 + i;
    e.existed = i % 2;
    // Every 16th event, from 0 on, has arguments; the others write an empty list.
    if (i % 16 == 0) e.arguments = {"SETUP.EXE", "/S", "C:\\APP"};
  }
  for (int round = 0; round < 3; ++round) {
    std::vector<std::string> own_lines, other_lines;
    // Room for all the lines is made before the clock starts, so growing the vectors is not timed.
    own_lines.reserve(events.size());
    other_lines.reserve(events.size());
    const double own_w = seconds_of([&] {
      for (const Event& e : events) own_lines.push_back(own_write(e));
    });
    const double other_w = seconds_of([&] {
      for (const Event& e : events) other_lines.push_back(nlohmann_write(e));
    });
    // The lines must match byte for byte, member order and escaping included, or the times would
    // compare different work.
    if (own_lines != other_lines) {
      std::fprintf(stderr, "the two writers differ: %s\n%s\n", own_lines[1].c_str(), other_lines[1].c_str());
      return 1;
    }
    // Both readers fill this one object, overwriting every field on success.
    Event back;
    std::size_t own_ok = 0, other_ok = 0;
    const double own_r = seconds_of([&] {
      for (const std::string& line : own_lines) own_ok += own_read(line, back);
    });
    const double other_r = seconds_of([&] {
      // Reads own_lines too: the check above proved both sets equal, so both readers get the same
      // input. Each success adds 1, and a total below the event count ends the run with status 1.
      for (const std::string& line : own_lines) other_ok += nlohmann_read(line, back);
    });
    if (own_ok != events.size() || other_ok != events.size()) return 1;
    std::printf("%d lines: write own %.0f ms, nlohmann %.0f ms; read own %.0f ms, nlohmann %.0f ms\n", n,
                own_w * 1000, other_w * 1000, own_r * 1000, other_r * 1000);
  }
}
