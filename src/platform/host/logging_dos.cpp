#include "platform/host/logging_dos.h"

#include <vector>

#include "platform/log/event_names.h"

namespace dosinst {

namespace {

// The most bytes of a first short piece that are hashed on the run's own
// thread: about what starting the threads that read behind a copy costs.
constexpr long READ_NOW_MOST = 64 << 10;

// Where a file was kept and, when its drive has them, its permission bits,
// owner and time.
void kept_members(JsonObject& event, const std::string& kept, const KeptAttributes& attributes) {
  event.text("kept", kept);
  if (attributes.mode) event.number("kept_mode", static_cast<std::int64_t>(*attributes.mode));
  if (attributes.stamp)
    event.number("kept_uid", attributes.stamp->uid)
        .number("kept_gid", attributes.stamp->gid)
        .number("kept_written_ns", attributes.stamp->written_ns);
}

}  // namespace

LoggingDos::Place LoggingDos::place_of(const char* dos_path) {
  Place place;
  DriveParts written;
  int number = 0;
  place.drive = machine_.locate(dos_path, written, &number);
  if (place.drive == nullptr || !place.drive->resolve(written, place.parts)) {
    place.drive = nullptr;
    return place;
  }
  place.at = std::string(1, static_cast<char>('A' + number - 1)) + ":";
  for (const auto& part : place.parts) place.at += "\\" + part;
  if (place.parts.empty()) place.at += "\\";
  if (!place.drive->host_path(written, place.host)) place.host.clear();
  return place;
}

JsonObject LoggingDos::event_of(const char* name, const char* dos_path, const Place& place) {
  JsonObject event;
  event.text("event", name).text("dos", dos_path).text("host", place.host);
  if (!place.at.empty()) event.text("at", place.at);
  if (!by_.empty()) event.text("by", by_);
  return event;
}

bool LoggingDos::keep(const Place& place, std::string& kept, KeptAttributes& attributes) {
  kept = std::to_string(++kept_count_);
  return place.drive->keep(place.parts, kept_, kept, attributes);
}

bool LoggingDos::make_dir(const char* path) {
  // Once the log cannot be written, nothing more is changed: what is not in
  // the log could not be undone.
  if (log_.failed()) return false;
  const Place place = place_of(path);
  // A directory there already is not the installation's: it is not named.
  if (place.drive == nullptr || place.drive->is_dir(place.parts)) return machine_.make_dir(path);
  // The line comes first, so that a run stopped in between leaves no
  // directory the log does not name; one that then cannot be made is said
  // so.
  if (!log_.write(event_of(EVENT_DIRECTORY_CREATED, path, place))) return false;
  if (machine_.make_dir(path)) return true;
  log_.write(event_of(EVENT_DIRECTORY_NOT_CREATED, path, place));
  return false;
}

bool LoggingDos::remove_dir(const char* path) {
  if (log_.failed()) return false;
  // The line comes first: a removal the log cannot name is not made.
  if (!log_.write(event_of(EVENT_DIRECTORY_REMOVED, path, place_of(path)))) return false;
  return machine_.remove_dir(path);
}

void LoggingDos::changes_by(const char* dos_path) {
  by_ = dos_path == nullptr ? "" : dos_path;
  machine_.changes_by(dos_path);
}

int LoggingDos::open_file(const char* path, OpenMode mode) {
  if (mode == OpenMode::read) return machine_.open_file(path, mode);
  if (log_.failed()) return -1;
  Written w;
  w.dos = path;
  w.append = mode == OpenMode::write_append;
  w.place = place_of(path);
  w.existed = w.place.drive != nullptr && drive_file_present(*w.place.drive, w.place.parts);
  std::string kept;
  KeptAttributes kept_attributes;
  // A file that cannot be kept is not touched: the open fails.
  if (w.existed && !keep(w.place, kept, kept_attributes)) return -1;
  // The line comes first: a change that the log cannot name is not made.
  JsonObject event = event_of(EVENT_FILE_OPENED, path, w.place);
  event.text("mode", w.append ? "append" : "create").boolean("existed", w.existed);
  if (w.existed) kept_members(event, kept, kept_attributes);
  if (!log_.write(event)) return -1;
  // A new file is what its handle writes, from the first byte.
  if (!w.existed && !w.append && w.place.drive != nullptr) w.digest = std::make_shared<Sha256>();
  const int handle = machine_.open_file(path, mode);
  if (handle < 0) return handle;
  // A second handle on the same file makes the bytes of neither the file's.
  if (drop_digests(w.place)) w.digest.reset();
  written_[handle] = std::move(w);
  return handle;
}

bool LoggingDos::drop_digests(const Place& place) {
  bool found = false;
  for (auto& [handle, w] : written_) {
    if (w.place.drive != place.drive || w.place.parts != place.parts) continue;
    w.behind.reset();
    w.digest.reset();
    found = true;
  }
  return found;
}

long LoggingDos::write_file(int handle, const void* buffer, std::size_t count) {
  const long n = machine_.write_file(handle, buffer, count);
  const auto it = written_.find(handle);
  if (it != written_.end()) settle(it->second);
  if (it != written_.end() && it->second.digest != nullptr && n > 0) {
    it->second.digest->update(buffer, static_cast<std::size_t>(n));
    it->second.bytes += static_cast<std::uint64_t>(n);
  }
  return n;
}

bool LoggingDos::truncate_file(int handle) {
  const bool cut = machine_.truncate_file(handle);
  const auto it = written_.find(handle);
  if (it != written_.end()) settle(it->second);
  if (it != written_.end() && !it->second.append) {
    // Cut to nothing, the file is again what the handle writes from here.
    if (cut && it->second.bytes == 0 && it->second.place.drive != nullptr)
      it->second.digest = std::make_shared<Sha256>();
    else it->second.digest.reset();
  }
  return cut;
}

long LoggingDos::transfer(int source, int dest, std::size_t count) {
  const long moved = machine_.transfer(source, dest, count);
  const auto it = written_.find(dest);
  if (it == written_.end() || it->second.digest == nullptr || moved <= 0) return moved;
  // Bytes the kernel moves pass no buffer of ours: a thread reads them back
  // behind the copy while the host still holds them in memory. Where none
  // can, the file is read again at its close.
  Written& w = it->second;
  // A small file ends in its first piece: its bytes are read back at once,
  // where starting the threads would cost more than the reading.
  if (w.behind == nullptr && static_cast<std::size_t>(moved) < count && moved <= READ_NOW_MOST) {
    const int host = machine_.host_descriptor(dest);
    if (host < 0 || !DigestBehind::read_now(host, w.bytes, static_cast<std::uint64_t>(moved), *w.digest)) {
      w.digest.reset();
      return moved;
    }
    w.bytes += static_cast<std::uint64_t>(moved);
    return moved;
  }
  if (w.behind == nullptr) {
    const int host = machine_.host_descriptor(dest);
    if (host >= 0) w.behind = DigestBehind::start(host, w.digest, w.bytes);
    if (w.behind == nullptr) {
      w.digest.reset();
      return moved;
    }
  }
  w.bytes += static_cast<std::uint64_t>(moved);
  w.behind->written(w.bytes);
  return moved;
}

void LoggingDos::settle(Written& w) {
  if (w.behind == nullptr) return;
  if (!w.behind->finish()) w.digest.reset();
  w.behind.reset();
}

bool LoggingDos::close_file(int handle) {
  const bool closed = machine_.close_file(handle);
  const auto it = written_.find(handle);
  if (it == written_.end()) return closed;
  settle(it->second);
  const Written w = it->second;
  written_.erase(it);
  const char* what = w.append ? EVENT_FILE_APPENDED : w.existed ? EVENT_FILE_REPLACED : EVENT_FILE_CREATED;
  JsonObject event = event_of(what, w.dos.c_str(), w.place);
  std::string hex;
  std::uint64_t bytes = 0;
  if (closed && w.digest != nullptr) {
    hex = w.digest->hex();
    event.number("bytes", static_cast<std::int64_t>(w.bytes)).text("sha256", hex);
  } else if (w.place.drive != nullptr && drive_file_digest(*w.place.drive, w.place.parts, hex, bytes)) {
    event.number("bytes", static_cast<std::int64_t>(bytes)).text("sha256", hex);
  }
  log_.write(event);
  return closed;
}

bool LoggingDos::delete_file(const char* path) {
  if (log_.failed()) return false;
  const Place place = place_of(path);
  std::string kept;
  KeptAttributes kept_attributes;
  const bool existed = place.drive != nullptr && drive_file_present(*place.drive, place.parts);
  if (existed && !keep(place, kept, kept_attributes)) return false;
  // The line comes first: a file whose deletion the log cannot name stays.
  JsonObject event = event_of(EVENT_FILE_DELETED, path, place);
  if (existed) kept_members(event, kept, kept_attributes);
  if (!log_.write(event)) return false;
  return machine_.delete_file(path);
}

namespace {

JsonObject program_line(const char* event, const char* path, const char* const* argv, const char* mode) {
  std::vector<std::string> arguments;
  for (const char* const* a = argv + 1; *a != nullptr; ++a) arguments.emplace_back(*a);
  JsonObject line;
  line.text("event", event).text("dos", path).texts("arguments", arguments).text("mode", mode);
  return line;
}

}  // namespace

// The start is named before the program runs, so that a dosinst ended
// while it runs still tells undo that a program had the drives.
void LoggingDos::program_starting(const char* path, const char* const* argv, const char* mode) {
  log_.write(
      program_line(EVENT_PROGRAM_STARTING, path, argv, mode).boolean("view", machine_.next_start_viewed()));
}

void LoggingDos::program_event(const char* path, const char* const* argv, const char* mode, int status) {
  log_.write(program_line(EVENT_PROGRAM_STARTED, path, argv, mode)
                 .text("on", machine_.last_start_in_emulator() ? "dosbox" : "host")
                 .boolean("view", machine_.last_start_viewed())
                 .number("status", status));
}

int LoggingDos::start_program(const char* path, const char* const* argv) {
  program_starting(path, argv, "program");
  const int status = machine_.start_program(path, argv);
  program_event(path, argv, "program", status);
  return status;
}

int LoggingDos::run_interpreter(const char* const* argv) {
  program_starting(argv[0], argv, "interpreter");
  const int status = machine_.run_interpreter(argv);
  program_event(argv[0], argv, "interpreter", status);
  return status;
}

void LoggingDos::file_written(const char* path) {
  machine_.file_written(path);
  log_.write(event_of(EVENT_PROPOSAL_WRITTEN, path, place_of(path)));
}

}  // namespace dosinst
