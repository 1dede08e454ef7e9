/*
 * Moves bytes between a DOS file handle and one fixed buffer, in one direction per opening. The
 * header's inline calls touch only the buffer and come here once it is empty or full. A failure or
 * the end of the file stays recorded until the next open(), so later reads and writes stop before
 * reaching the file.
 */
#include "platform/streams/byte_stream.h"

#include <algorithm>
#include <cstring>

namespace dosinst {

ByteStream::~ByteStream() {
  if (is_open()) close();
}

bool ByteStream::open(const char* path, OpenMode mode) {
  if (is_open() || (mode != OpenMode::read && mode != OpenMode::write_create)) return false;
  handle_ = dos_.open_file(path, mode);
  if (handle_ < 0) return false;
  writing_ = mode == OpenMode::write_create;
  write_failed_ = read_failed_ = ended_ = flushed_ = false;
  pos_ = size_ = 0;
  // Zero room on a reading stream sends each put() to put_slow(), which refuses it.
  room_ = writing_ ? sizeof buffer_ : 0;
  consumed_ = 0;
  return true;
}

bool ByteStream::truncate() {
  if (!is_open() || !writing_ || pos_ != 0 || flushed_) return false;
  return dos_.truncate_file(handle_);
}

bool ByteStream::refill() {
  if (!is_open() || writing_ || read_failed_ || ended_) return false;
  const long n = dos_.read_file(handle_, buffer_, sizeof buffer_);
  // Adds the used-up buffer before pos_ drops to 0, so that read_count() stays the same across a
  // refill.
  consumed_ += size_;
  pos_ = size_ = 0;
  if (n < 0) {
    read_failed_ = true;
    return false;
  }
  if (n == 0) {
    ended_ = true;
    return false;
  }
  size_ = static_cast<std::size_t>(n);
  dos_.copy_progress(consumed_ + size_);
  return true;
}

bool ByteStream::flush() {
  if (write_failed_) return false;
  if (pos_ == 0) return true;
  const long n = dos_.write_file(handle_, buffer_, pos_);
  flushed_ = true;
  if (n != static_cast<long>(pos_)) {
    write_failed_ = true;
    room_ = 0;
  }
  pos_ = 0;
  return !write_failed_;
}

bool ByteStream::put_slow(const unsigned char* data, std::size_t count, bool span) {
  if (!is_open() || !writing_ || write_failed_) return false;
  while (count > 0) {
    // With 131000 bytes held, putting 100 copies 72, flushes, then leaves 28 in the buffer.
    if (pos_ == sizeof buffer_ && !flush()) return false;
    const std::size_t n = std::min(count, sizeof buffer_ - pos_);
    if (span) {
      std::memcpy(buffer_ + pos_, data, n);
      data += n;
    } else {
      std::memset(buffer_ + pos_, *data, n);
    }
    pos_ += n;
    count -= n;
  }
  return true;
}

bool ByteStream::close() {
  if (!is_open()) return false;
  bool ok = true;
  if (writing_) ok = flush();
  const bool closed = dos_.close_file(handle_);
  handle_ = -1;
  pos_ = size_ = room_ = 0;
  return writing_ ? ok && closed : true;
}

}  // namespace dosinst
