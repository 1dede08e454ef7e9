// Standard input and output as the DOS console: line reads, key reads
// without echo on a terminal, discarding of typed-ahead keys.
#pragma once

#include <cstddef>
#include <string>

#include "platform/console.h"

namespace dosinst {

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

 private:
  int next_byte();  // -1 at the end of input
  bool terminal_ = false;
  std::size_t column_ = 0;  // where the output stands in its line, in characters
};

}  // namespace dosinst
