// The host machine with a log of what the installation does to the drives:
// every directory made, file written or deleted and program started is a
// line of the run log, and every file about to be replaced, appended to or
// deleted is first kept whole beside the log, so that the installation can
// be taken back.
#pragma once

#include <map>
#include <string>

#include "platform/forwarding_dos.h"
#include "platform/host/host_dos.h"
#include "platform/host/run_log.h"

namespace dosinst {

class LoggingDos : public ForwardingDos {
 public:
  // `machine` and `log` must outlive this machine.
  LoggingDos(HostDos& machine, RunLog& log) : ForwardingDos(machine), machine_(machine), log_(log) {}

  bool make_dir(const char* path) override;
  int open_file(const char* path, OpenMode mode) override;
  bool close_file(int handle) override;
  bool delete_file(const char* path) override;
  int start_program(const char* path, const char* const* argv) override;
  int run_interpreter(const char* const* argv) override;
  void file_written(const char* path) override;

 private:
  struct Written {
    std::string dos;
    std::string host;
    bool existed = false;
    bool append = false;
  };
  std::string host_path(const char* dos_path);
  // Copies the host file `host` into the folder of kept files, readable by
  // its owner alone; its name there in `kept`, its own permission bits in
  // `mode`. False when it could not be kept whole.
  bool keep(const std::string& host, std::string& kept, unsigned& mode);
  void program_event(const char* path, const char* const* argv, const char* mode, int status);
  HostDos& machine_;
  RunLog& log_;
  std::map<int, Written> written_;
  int kept_count_ = 0;
};

}  // namespace dosinst
