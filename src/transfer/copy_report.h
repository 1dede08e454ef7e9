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
    if (!dos_.file_size(source, size_)) size_ = 0;
    dos_.copy_started(size_);
  }
  ~CopyReport() { dos_.copy_ended(); }
  CopyReport(const CopyReport&) = delete;
  CopyReport& operator=(const CopyReport&) = delete;
  // The size of the source as the copy started, 0 when unknown.
  std::uint64_t size() const { return size_; }

 private:
  Dos& dos_;
  std::uint64_t size_ = 0;
};

}  // namespace dosinst
