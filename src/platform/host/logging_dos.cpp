#include "platform/host/logging_dos.h"

#include <vector>

#include "platform/host/host_files.h"

namespace dosinst {

std::string LoggingDos::host_path(const char* dos_path) {
  std::string host;
  if (!machine_.resolve(dos_path, host)) host.clear();
  return host;
}

bool LoggingDos::keep(const std::string& host, std::string& kept, unsigned& mode) {
  kept = std::to_string(++kept_count_);
  return copy_host_file_private(host, log_.kept_dir() + "/" + kept, mode);
}

bool LoggingDos::make_dir(const char* path) {
  // Once the log cannot be written, nothing more is changed: what is not in
  // the log could not be undone.
  if (log_.failed()) return false;
  if (!machine_.make_dir(path)) return false;
  log_.write(JsonObject().text("event", "directory_created").text("dos", path).text("host", host_path(path)));
  return true;
}

int LoggingDos::open_file(const char* path, OpenMode mode) {
  if (mode == OpenMode::read) return machine_.open_file(path, mode);
  if (log_.failed()) return -1;
  Written w;
  w.dos = path;
  w.append = mode == OpenMode::write_append;
  const std::string before = host_path(path);
  w.existed = !before.empty() && host_file_exists(before);
  std::string kept;
  unsigned kept_mode = 0;
  // A file that cannot be kept is not touched: the open fails.
  if (w.existed && !keep(before, kept, kept_mode)) return -1;
  // The line comes first: a change that the log cannot name is not made.
  w.host = before;
  JsonObject event;
  event.text("event", "file_opened").text("dos", w.dos).text("host", w.host);
  event.text("mode", w.append ? "append" : "create").boolean("existed", w.existed);
  if (w.existed) event.text("kept", kept).number("kept_mode", kept_mode);
  if (!log_.write(event)) return -1;
  const int handle = machine_.open_file(path, mode);
  if (handle < 0) return handle;
  written_[handle] = w;
  return handle;
}

bool LoggingDos::close_file(int handle) {
  const bool closed = machine_.close_file(handle);
  const auto it = written_.find(handle);
  if (it == written_.end()) return closed;
  const Written w = it->second;
  written_.erase(it);
  const char* what = w.append ? "file_appended" : w.existed ? "file_replaced" : "file_created";
  JsonObject event;
  event.text("event", what).text("dos", w.dos).text("host", w.host);
  std::string hex;
  std::uint64_t bytes = 0;
  if (hash_host_file(w.host, hex, bytes))
    event.number("bytes", static_cast<std::int64_t>(bytes)).text("sha256", hex);
  log_.write(event);
  return closed;
}

bool LoggingDos::delete_file(const char* path) {
  if (log_.failed()) return false;
  const std::string host = host_path(path);
  std::string kept;
  unsigned kept_mode = 0;
  const bool existed = !host.empty() && host_file_exists(host);
  if (existed && !keep(host, kept, kept_mode)) return false;
  // The line comes first: a file whose deletion the log cannot name stays.
  JsonObject event;
  event.text("event", "file_deleted").text("dos", path).text("host", host);
  if (existed) event.text("kept", kept).number("kept_mode", kept_mode);
  if (!log_.write(event)) return false;
  return machine_.delete_file(path);
}

void LoggingDos::program_event(const char* path, const char* const* argv, const char* mode, int status) {
  std::vector<std::string> arguments;
  for (const char* const* a = argv + 1; *a != nullptr; ++a) arguments.emplace_back(*a);
  log_.write(JsonObject()
                 .text("event", "program_started")
                 .text("dos", path)
                 .texts("arguments", arguments)
                 .text("mode", mode)
                 .text("on", machine_.last_start_in_dosbox() ? "dosbox" : "host")
                 .number("status", status));
}

int LoggingDos::start_program(const char* path, const char* const* argv) {
  const int status = machine_.start_program(path, argv);
  program_event(path, argv, "program", status);
  return status;
}

int LoggingDos::run_interpreter(const char* const* argv) {
  const int status = machine_.run_interpreter(argv);
  program_event(argv[0], argv, "interpreter", status);
  return status;
}

void LoggingDos::file_written(const char* path) {
  log_.write(JsonObject().text("event", "proposal_written").text("dos", path).text("host", host_path(path)));
}

}  // namespace dosinst
