/*
 * Passes each copy report on to the machine behind it and, while a copy runs, rewrites a
 * percentage in place through that same machine. Other output comes in through write_out, which
 * erases the percentage first.
 */
#include "platform/host/progress_dos.h"

namespace dosinst {

namespace {

constexpr auto SHOW_AFTER = std::chrono::milliseconds(500);
constexpr auto UPDATE_EVERY = std::chrono::milliseconds(100);

}  // namespace

void ProgressDos::copy_started(std::uint64_t size) {
  next_.copy_started(size);
  copying_ = true;
  size_ = size;
  started_ = Clock::now();
}

void ProgressDos::copy_progress(std::uint64_t done) {
  next_.copy_progress(done);
  if (!copying_ || size_ == 0) return;
  const auto now = Clock::now();
  // UPDATE_EVERY counts only while a percentage stands; after an erase the next report may show
  // one at once.
  if (now - started_ < SHOW_AFTER || (!shown_.empty() && now - shown_at_ < UPDATE_EVERY)) return;
  const std::uint64_t percent = done >= size_ ? 100 : done * 100 / size_;
  const std::string text = std::to_string(percent) + "%";
  if (text != shown_) {
    erase();
    next_.write_out(text.data(), text.size());
    shown_ = text;
    console_.flush();
  }
  shown_at_ = now;
}

void ProgressDos::copy_ended() {
  next_.copy_ended();
  copying_ = false;
}

void ProgressDos::erase() {
  if (shown_.empty()) return;
  const std::string back(shown_.size(), '\b');
  // Backspace only moves the cursor: "42%" takes three back, three spaces, three back.
  const std::string text = back + std::string(shown_.size(), ' ') + back;
  next_.write_out(text.data(), text.size());
  shown_.clear();
}

void ProgressDos::write_out(const char* data, std::size_t count) {
  erase();
  next_.write_out(data, count);
}

}  // namespace dosinst
