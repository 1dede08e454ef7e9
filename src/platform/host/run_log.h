// The log of a run: one JSON object a line, each written out as it happens,
// so that a run that is killed leaves every line it wrote whole.
#pragma once

#include <string>

#include "platform/log/json.h"

namespace dosinst {

class RunLog {
 public:
  RunLog() = default;
  ~RunLog();
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;

  // Creates the log `path` and the folder `path`.d beside it for the files
  // kept aside; false, with `error` set, when either exists or cannot be made.
  bool create(const std::string& path, std::string& error);
  bool active() const { return fd_ >= 0; }
  // The folder of kept files.
  const std::string& kept_dir() const { return kept_dir_; }
  // Writes one line; false once a line could not be written whole. After the
  // first failure nothing more is written: the log ends at its last whole line.
  bool write(const JsonObject& event);
  bool failed() const { return failed_; }

 private:
  int fd_ = -1;
  bool failed_ = false;
  std::string kept_dir_;
};

}  // namespace dosinst
