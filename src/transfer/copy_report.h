// The report of one copy under way (status.h): started, with the size of its
// source, when its line is on the screen, and ended however the copy ends.
#pragma once

#include <cstdint>

#include "platform/dos.h"

namespace dosinst {

class CopyReport {
 public:
  // `source` is the open handle the copy reads; a size the drive cannot
  // tell is 0 (no share of it can be shown).
  CopyReport(Dos& dos, int source) : dos_(dos) {
    std::uint64_t size = 0;
    if (!dos_.file_size(source, size)) size = 0;
    dos_.copy_started(size);
  }
  ~CopyReport() { dos_.copy_ended(); }
  CopyReport(const CopyReport&) = delete;
  CopyReport& operator=(const CopyReport&) = delete;

 private:
  Dos& dos_;
};

}  // namespace dosinst
