// Standard input and output as the DOS console: line reads, key reads
// without echo on a terminal, discarding of typed-ahead keys.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/console.h"

namespace dosinst {

// The exit status of an installation that completed but whose output could
// not all be written.
constexpr int EXIT_OUTPUT_ERROR = 2;

class HostConsole : public Console {
 public:
  HostConsole();
  ~HostConsole() override;
  HostConsole(const HostConsole&) = delete;
  HostConsole& operator=(const HostConsole&) = delete;

  void write(const char* data, std::size_t count) override;
  void flush() override;
  bool read_line(std::string& line) override;
  void discard() override;
  int read_key() override;
  // Flushes the output and gives the program's exit status for `status`: a
  // write error on standard output, reported here once on standard error,
  // turns 0 into 2.
  int finish(int status);
  // Whether standard output is a terminal, where a copy's progress can show.
  bool output_is_terminal() const { return out_terminal_; }

 private:
  int next_byte();             // -1 at the end of input
  bool terminal_ = false;      // standard input is a terminal
  bool out_terminal_ = false;  // standard output is a terminal: shown as printed
  std::vector<char> pending_;  // output not yet written
  int output_error_ = 0;       // errno of the first failed write, 0 while none failed
  std::size_t column_ = 0;     // where the output stands in its line, in characters
};

// Opens /dev/null on any of descriptors 0, 1 and 2 that is closed, so that
// no file the program opens becomes a standard stream. False when one of
// them stays closed.
bool open_standard_streams();

}  // namespace dosinst
