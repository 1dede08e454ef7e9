// Buffered byte streams over DOS file handles, in binary mode: bytes pass
// unchanged. A stream reads or writes one byte at a time through its own
// buffer, so a file of any size passes through a fixed amount of memory.
#pragma once

#include <cstddef>

#include "platform/dos.h"

namespace dosinst {

constexpr std::size_t STREAM_BUFFER_SIZE = 8192;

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
  int get();

  // Writes `byte` (`count` times); false once data could not be written.
  // After the first failure nothing more is written.
  bool put(unsigned char byte);
  bool put(unsigned char byte, std::size_t count);

  bool write_failed() const { return write_failed_; }
  bool read_failed() const { return read_failed_; }

  // Writes out what is buffered and closes the file. False when buffered
  // data did not reach the file or the close failed, for a stream that was
  // written; a stream that was only read closes without a verdict.
  bool close();

 private:
  bool flush();

  Dos& dos_;
  int handle_ = -1;
  bool writing_ = false;
  bool write_failed_ = false;
  bool read_failed_ = false;
  bool ended_ = false;
  bool written_ = false;  // put() has taken a byte
  std::size_t pos_ = 0;   // next byte to hand out, or next free place
  std::size_t size_ = 0;  // bytes held when reading
  unsigned char buffer_[STREAM_BUFFER_SIZE];
};

}  // namespace dosinst
