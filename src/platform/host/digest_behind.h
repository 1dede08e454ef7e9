// The digest of a file that the kernel writes, read back just behind the
// writer while the host still holds the bytes in memory: one thread reads
// the next piece while another hashes the one before, so that the run log's
// digest of a large copy costs little more than the hashing itself.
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
  // Reads the `count` bytes at `at` of the file of host descriptor `file`
  // into `digest` at once, on the caller's thread: for a piece too small to
  // be worth a thread. False when they cannot all be read.
  static bool read_now(int file, std::uint64_t at, std::uint64_t count, Sha256& digest);
  ~DigestBehind();
  DigestBehind(const DigestBehind&) = delete;
  DigestBehind& operator=(const DigestBehind&) = delete;

  // The file now holds its bytes up to `end`.
  void written(std::uint64_t end);
  // Waits until every byte written is hashed: true when each was, false when
  // a read failed (the digest is then of no use).
  bool finish();

 private:
  static constexpr int PIECES = 2;
  struct Piece {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
    bool full = false;  // read, and not yet hashed
  };
  DigestBehind(int file, std::shared_ptr<Sha256> digest, std::uint64_t from);
  void read_ahead();
  void hash();
  void stop();

  int file_;  // our own descriptor of the file
  std::shared_ptr<Sha256> digest_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t read_;     // the bytes before this one are read
  std::uint64_t hashed_;   // and those before this one are in the digest
  std::uint64_t written_;  // and those before this one are in the file
  bool done_ = false;      // no more bytes come
  bool failed_ = false;
  // Filled in turn by the reader and emptied in the same turn by the hasher.
  Piece pieces_[PIECES];
  int next_read_ = 0;
  int next_hash_ = 0;
  std::thread reader_;
  std::thread hasher_;
};

}  // namespace dosinst
