// The progress of a long copy on a terminal: once a copy has run for half a
// second, its percentage stands after the "... " of its line, and it is
// erased before anything else is written, so that the screen ends as it
// would without it. The machine learns of the copy from the machine's
// reports (status.h): its start with the source's size, the bytes done, its
// end; it stands in front of any machine, whatever its drives.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/console.h"
#include "platform/forwarding_dos.h"

namespace dosinst {

class ProgressDos : public ForwardingDos {
 public:
  // `next` and `console` must outlive this machine; `console` is the one
  // `next` writes to.
  ProgressDos(Dos& next, Console& console) : ForwardingDos(next), console_(console) {}

  void write_out(const char* data, std::size_t count) override;
  void copy_started(std::uint64_t size) override;
  void copy_progress(std::uint64_t done) override;
  void copy_ended() override;

 private:
  using Clock = std::chrono::steady_clock;
  void erase();
  Console& console_;
  std::uint64_t size_ = 0;
  bool copying_ = false;
  Clock::time_point started_;
  Clock::time_point shown_at_;
  std::string shown_;  // the percentage on the screen
};

}  // namespace dosinst
