// The digest of a file that the kernel writes, read back by a thread of its
// own just behind the writer: while the kernel copies the next piece, the
// one it copied last is read from the host's memory and hashed, so that the
// run log's digest of a large copy costs little more than the copy.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/log/sha256.h"

namespace dosinst {

class DigestBehind {
 public:
  // Reads the file of host descriptor `file` from byte `from` on into
  // `digest`; null when no thread can read it (the caller reads the file
  // again instead).
  static std::unique_ptr<DigestBehind> start(int file, std::shared_ptr<Sha256> digest, std::uint64_t from);
  ~DigestBehind();
  DigestBehind(const DigestBehind&) = delete;
  DigestBehind& operator=(const DigestBehind&) = delete;

  // The file now holds its bytes up to `end`.
  void written(std::uint64_t end);
  // Waits until every byte written is hashed: true when each was, false when
  // a read failed (the digest is then of no use).
  bool finish();

 private:
  DigestBehind(int file, std::shared_ptr<Sha256> digest, std::uint64_t from);
  void run();

  int file_;  // our own descriptor of the file
  std::shared_ptr<Sha256> digest_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t hashed_;   // the bytes before this one are in the digest
  std::uint64_t written_;  // and those before this one are in the file
  bool done_ = false;      // no more bytes come
  bool failed_ = false;
  std::unique_ptr<char[]> buffer_;
  std::thread thread_;
};

}  // namespace dosinst
