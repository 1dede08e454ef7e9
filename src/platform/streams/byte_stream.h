// Buffered byte streams over DOS file handles, in binary mode: bytes pass
// unchanged. A stream reads or writes through its own buffer, so a file of
// any size passes through a fixed amount of memory. Taking a byte from the
// buffer, or putting one into it, is inline; only a buffer that is empty (on
// reading) or full (on writing) goes to the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/dos.h"

namespace dosinst {

constexpr std::size_t STREAM_BUFFER_SIZE = 131072;

// What get() returns besides the bytes 0..255.
constexpr int STREAM_END = -1;    // the file has ended
constexpr int STREAM_ERROR = -2;  // a read failed; the stream stays failed

class ByteStream {
 public:
  explicit ByteStream(Dos& dos) : dos_(dos) {}
  // A stream still open is closed; what it still buffers is written out
  // first, and a failure then goes unreported (call close() to learn it).
  ~ByteStream();
  ByteStream(const ByteStream&) = delete;
  ByteStream& operator=(const ByteStream&) = delete;

  // OpenMode::read, or OpenMode::write_create (created when missing, not
  // emptied). False when the file cannot be opened.
  bool open(const char* path, OpenMode mode);
  bool is_open() const { return handle_ >= 0; }
  int handle() const { return handle_; }

  // Cuts a stream opened for writing to zero length, before anything has
  // been written to it; false when it cannot.
  bool truncate();

  // The next byte, STREAM_END or STREAM_ERROR.
  int get() {
    if (pos_ < size_) return buffer_[pos_++];
    return refill() ? buffer_[pos_++] : end_code();
  }

  // Hands out up to `most` (> 0) of the next bytes where they lie in the
  // buffer, reading the file only when the buffer is empty: `data` points to
  // them until the next call. 0 at the end of the file or on a failed read
  // (read_failed() tells which).
  std::size_t take(const unsigned char*& data, std::size_t most) {
    if (pos_ >= size_ && !refill()) return 0;
    const std::size_t n = size_ - pos_ < most ? size_ - pos_ : most;
    data = buffer_ + pos_;
    pos_ += n;
    return n;
  }

  // The bytes read ahead and not yet handed out, without reading the file;
  // skip() hands out `n` (at most that many) of them.
  std::size_t buffered(const unsigned char*& data) const {
    data = buffer_ + pos_;
    return pos_ < size_ ? size_ - pos_ : 0;
  }
  void skip(std::size_t n) { pos_ += n; }

  // Bytes handed out since the stream was opened.
  std::uint64_t read_count() const { return consumed_ + pos_; }

  // Writes `byte` (`count` times), or the `count` bytes at `data`; false once
  // data could not be written. After the first failure nothing more is
  // written.
  bool put(unsigned char byte) {
    if (pos_ < room_) {
      buffer_[pos_++] = byte;
      return true;
    }
    return put_slow(&byte, 1, false);
  }
  bool put(unsigned char byte, std::size_t count) {
    if (pos_ < room_ && count <= room_ - pos_) {
      std::memset(buffer_ + pos_, byte, count);
      pos_ += count;
      return true;
    }
    return put_slow(&byte, count, false);
  }
  bool put(const unsigned char* data, std::size_t count) {
    if (pos_ < room_ && count <= room_ - pos_) {
      std::memcpy(buffer_ + pos_, data, count);
      pos_ += count;
      return true;
    }
    return put_slow(data, count, true);
  }

  // The free part of the buffer of a stream being written, 0 bytes once a
  // write has failed; commit() writes the first `n` (at most that many)
  // bytes stored there, as put() would.
  std::size_t room(unsigned char*& data) {
    data = buffer_ + pos_;
    return pos_ < room_ ? room_ - pos_ : 0;
  }
  void commit(std::size_t n) { pos_ += n; }

  bool write_failed() const { return write_failed_; }
  bool read_failed() const { return read_failed_; }

  // Writes out what is buffered and closes the file. False when buffered
  // data did not reach the file or the close failed, for a stream that was
  // written; a stream that was only read closes without a verdict.
  bool close();

 private:
  // Reads the next buffer of a stream open for reading; false at the end of
  // the file or on a failed read, and on a stream that cannot be read.
  bool refill();
  int end_code() const { return read_failed_ || !is_open() || writing_ ? STREAM_ERROR : STREAM_END; }
  // Puts `count` bytes, from `data` (`span`) or all equal to *data, through
  // as many flushes as it takes.
  bool put_slow(const unsigned char* data, std::size_t count, bool span);
  bool flush();

  Dos& dos_;
  int handle_ = -1;
  bool writing_ = false;
  bool write_failed_ = false;
  bool read_failed_ = false;
  bool ended_ = false;
  bool flushed_ = false;        // a full buffer has gone to the file
  std::size_t pos_ = 0;         // next byte to hand out, or next free place
  std::size_t size_ = 0;        // bytes held when reading; 0 when writing
  std::size_t room_ = 0;        // the buffer's size while writable, else 0
  std::uint64_t consumed_ = 0;  // bytes of the buffers read before this one
  unsigned char buffer_[STREAM_BUFFER_SIZE];
};

}  // namespace dosinst
