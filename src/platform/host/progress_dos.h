// The progress of a long copy on a terminal: once a copy has run for half a
// second, its percentage stands after the "... " of its line, and it is
// erased before anything else is written, so that the screen ends as it
// would without it. The machine learns of the copy from what goes through
// it: the "... " that starts a copy, the size of the source opened last and
// the bytes read from it.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/console.h"
#include "platform/forwarding_dos.h"
#include "platform/host/host_dos.h"

namespace dosinst {

class ProgressDos : public ForwardingDos {
 public:
  // `next`, `host` and `console` must outlive this machine; `console` is the
  // one `host` writes to.
  ProgressDos(Dos& next, HostDos& host, Console& console)
      : ForwardingDos(next), host_(host), console_(console) {}

  int open_file(const char* path, OpenMode mode) override;
  long read_file(int handle, void* buffer, std::size_t count) override;
  bool close_file(int handle) override;
  void write_out(const char* data, std::size_t count) override;

 private:
  using Clock = std::chrono::steady_clock;
  void erase();
  HostDos& host_;
  Console& console_;
  int source_ = -1;
  std::uint64_t size_ = 0;
  std::uint64_t done_ = 0;
  bool copying_ = false;
  Clock::time_point started_;
  Clock::time_point shown_at_;
  std::string shown_;  // the percentage on the screen
};

}  // namespace dosinst
