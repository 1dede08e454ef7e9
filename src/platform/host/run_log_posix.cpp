#include "platform/host/run_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host/host_files.h"

namespace dosinst {

RunLog::~RunLog() {
  if (fd_ >= 0) ::close(fd_);
}

bool RunLog::create(const std::string& path, std::string& error) {
  kept_dir_ = path + ".d";
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 || ::lstat(kept_dir_.c_str(), &st) == 0) {
    error = "log '" + path + "' or its folder '" + kept_dir_ + "' exists already";
    return false;
  }
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    error = "cannot create log '" + path + "'";
    return false;
  }
  // The kept files are the drives' files: only the log's owner reads them.
  if (::mkdir(kept_dir_.c_str(), 0700) != 0) {
    error = "cannot create folder '" + kept_dir_ + "'";
    ::close(fd_);
    fd_ = -1;
    ::unlink(path.c_str());
    return false;
  }
  return true;
}

bool RunLog::write(const JsonObject& event) {
  if (fd_ < 0 || failed_) return false;
  // One write for the whole line: a killed run never leaves half of one.
  const std::string line = event.str() + "\n";
  if (!write_all(fd_, line.data(), line.size())) {
    failed_ = true;
    return false;
  }
  return true;
}

}  // namespace dosinst
