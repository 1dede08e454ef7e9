// The host machine with a log of what the installation does to the drives:
// every directory made, file written or deleted and program started is a
// line of the run log, and every file about to be replaced, appended to or
// deleted is first kept whole beside the log, so that the installation can
// be taken back.
#pragma once

#include <map>
#include <string>

#include "platform/dos.h"
#include "platform/host/host_dos.h"
#include "platform/host/run_log.h"

namespace dosinst {

class LoggingDos : public Dos {
 public:
  // `machine` and `log` must outlive this machine.
  LoggingDos(HostDos& machine, RunLog& log) : machine_(machine), log_(log) {}

  int current_drive() override { return machine_.current_drive(); }
  bool drive_valid(const char* letter_colon) override { return machine_.drive_valid(letter_colon); }
  bool free_space(int drive, std::uint64_t& bytes) override { return machine_.free_space(drive, bytes); }
  bool change_dir(const char* path) override { return machine_.change_dir(path); }
  bool make_dir(const char* path) override;

  bool label_find_first(LabelRecord& record) override { return machine_.label_find_first(record); }
  bool label_find_next(LabelRecord& record) override { return machine_.label_find_next(record); }
  void change_disk(const char* wanted) override { machine_.change_disk(wanted); }

  int open_file(const char* path, OpenMode mode) override;
  long read_file(int handle, void* buffer, std::size_t count) override {
    return machine_.read_file(handle, buffer, count);
  }
  long write_file(int handle, const void* buffer, std::size_t count) override {
    return machine_.write_file(handle, buffer, count);
  }
  bool truncate_file(int handle) override { return machine_.truncate_file(handle); }
  bool close_file(int handle) override;
  bool same_file(int handle_a, int handle_b) override { return machine_.same_file(handle_a, handle_b); }
  bool delete_file(const char* path) override;

  void write_out(const char* data, std::size_t count) override { machine_.write_out(data, count); }
  bool read_line(std::string& line) override { return machine_.read_line(line); }
  void discard_input() override { machine_.discard_input(); }
  int read_key() override { return machine_.read_key(); }
  void expect(const Question& question) override { machine_.expect(question); }

  bool get_env(const char* name, std::string& value) override { return machine_.get_env(name, value); }
  void set_env(const char* name, const std::string& value) override { machine_.set_env(name, value); }

  int start_program(const char* path, const char* const* argv) override;
  int run_interpreter(const char* const* argv) override;
  void proposal_written(const char* path) override;

 private:
  struct Written {
    std::string dos;
    std::string host;
    bool existed = false;
    bool append = false;
  };
  std::string host_path(const char* dos_path);
  // Copies the host file `host` into the folder of kept files; its name
  // there in `kept`. False when it could not be kept whole.
  bool keep(const std::string& host, std::string& kept);
  void program_event(const char* path, const char* const* argv, const char* mode, int status);
  HostDos& machine_;
  RunLog& log_;
  std::map<int, Written> written_;
  int kept_count_ = 0;
};

}  // namespace dosinst
