// What the installation reports as it goes, for whatever shows or records
// it: a copy with its size and the bytes done, the question the console is
// about to answer, a file the installation wrote for the user, a line for
// the user beside the screen. Every report is a call of its own, so that
// nothing needs to be read back out of the text on the screen; a listener
// overrides the reports it follows.
#pragma once

#include <cstdint>
#include <string>

#include "platform/console.h"

namespace dosinst {

class Status {
 public:
  virtual ~Status() = default;

  // A copy of `size` bytes begins; its line is on the screen.
  virtual void copy_started(std::uint64_t size) { (void)size; }
  // `done` bytes of the copy have been read.
  virtual void copy_progress(std::uint64_t done) { (void)done; }
  // The copy has ended, well or not; its line goes on.
  virtual void copy_ended() {}
  // The next read of the console answers `question`.
  virtual void question_asked(const Question& question) { (void)question; }
  // The file `dos_path` now holds a start-up file proposal.
  virtual void file_written(const char* dos_path) { (void)dos_path; }
  // One line for the user beside the screen (standard error on the host),
  // for what the screen's own texts leave unsaid.
  virtual void note(const std::string& line) { (void)line; }
};

}  // namespace dosinst
