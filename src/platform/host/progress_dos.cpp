#include "platform/host/progress_dos.h"

#include <sys/stat.h>

#include <cstring>

namespace dosinst {

namespace {

constexpr auto SHOW_AFTER = std::chrono::milliseconds(500);
constexpr auto UPDATE_EVERY = std::chrono::milliseconds(100);
constexpr const char COPY_STARTS[] = "... ";

}  // namespace

int ProgressDos::open_file(const char* path, OpenMode mode) {
  const int handle = next_.open_file(path, mode);
  if (handle < 0 || mode != OpenMode::read) return handle;
  std::string host;
  struct stat st;
  source_ = handle;
  size_ = host_.resolve(path, host) && ::stat(host.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size)
                                                                      : 0;
  return handle;
}

long ProgressDos::read_file(int handle, void* buffer, std::size_t count) {
  const long got = next_.read_file(handle, buffer, count);
  if (!copying_ || handle != source_ || got <= 0 || size_ == 0) return got;
  done_ += static_cast<std::uint64_t>(got);
  const auto now = Clock::now();
  if (now - started_ < SHOW_AFTER || (!shown_.empty() && now - shown_at_ < UPDATE_EVERY)) return got;
  const std::uint64_t percent = done_ >= size_ ? 100 : done_ * 100 / size_;
  const std::string text = std::to_string(percent) + "%";
  if (text != shown_) {
    erase();
    next_.write_out(text.data(), text.size());
    shown_ = text;
    console_.flush();
  }
  shown_at_ = now;
  return got;
}

bool ProgressDos::close_file(int handle) {
  if (handle == source_) source_ = -1;
  return next_.close_file(handle);
}

void ProgressDos::erase() {
  if (shown_.empty()) return;
  const std::string back(shown_.size(), '\b');
  const std::string text = back + std::string(shown_.size(), ' ') + back;
  next_.write_out(text.data(), text.size());
  shown_.clear();
}

void ProgressDos::write_out(const char* data, std::size_t count) {
  erase();
  next_.write_out(data, count);
  const std::size_t tail = sizeof COPY_STARTS - 1;
  copying_ = count >= tail && std::memcmp(data + count - tail, COPY_STARTS, tail) == 0;
  if (copying_) {
    started_ = Clock::now();
    done_ = 0;
  }
}

}  // namespace dosinst
