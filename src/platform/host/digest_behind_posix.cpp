#include "platform/host/digest_behind.h"

#include <fcntl.h>
#include <unistd.h>

#include <system_error>
#include <utility>

#include "platform/host/host_files.h"

namespace dosinst {

namespace {

// What one read takes: small enough to stay in the CPU's cache while it is
// hashed.
constexpr std::size_t PIECE = std::size_t{256} << 10;
// What a read on the caller's thread takes at a time.
constexpr std::size_t PIECE_NOW = std::size_t{16} << 10;

}  // namespace

std::unique_ptr<DigestBehind> DigestBehind::start(int file, std::shared_ptr<Sha256> digest,
                                                  std::uint64_t from) {
  const int own = ::fcntl(file, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return nullptr;
  // The threads allocate nothing: running out of memory is met here.
  std::unique_ptr<DigestBehind> behind(new DigestBehind(own, std::move(digest), from));
  try {
    behind->hasher_ = std::thread(&DigestBehind::hash, behind.get());
    behind->reader_ = std::thread(&DigestBehind::read_ahead, behind.get());
  } catch (const std::system_error&) {
    return nullptr;  // the destructor ends the hasher and closes the descriptor
  }
  return behind;
}

bool DigestBehind::read_now(int file, std::uint64_t at, std::uint64_t count, Sha256& digest) {
  char buffer[PIECE_NOW];
  while (count > 0) {
    const std::size_t piece = count < PIECE_NOW ? static_cast<std::size_t>(count) : PIECE_NOW;
    if (!read_all_at(file, at, buffer, piece)) return false;
    digest.update(buffer, piece);
    at += piece;
    count -= piece;
  }
  return true;
}

DigestBehind::DigestBehind(int file, std::shared_ptr<Sha256> digest, std::uint64_t from)
    : file_(file), digest_(std::move(digest)), read_(from), hashed_(from), written_(from) {
  for (Piece& piece : pieces_) piece.bytes = std::make_unique<char[]>(PIECE);
}

DigestBehind::~DigestBehind() {
  stop();
  ::close(file_);
}

void DigestBehind::written(std::uint64_t end) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (end > written_) written_ = end;
  }
  changed_.notify_all();
}

bool DigestBehind::finish() {
  stop();
  return !failed_ && hashed_ == written_;
}

void DigestBehind::stop() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
  }
  changed_.notify_all();
  if (reader_.joinable()) reader_.join();
  if (hasher_.joinable()) hasher_.join();
}

// Ends when every byte written is read, or when a read fails.
void DigestBehind::read_ahead() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] {
      return failed_ || (done_ && read_ == written_) || (read_ < written_ && !pieces_[next_read_].full);
    });
    if (failed_ || read_ == written_) return;
    Piece& piece = pieces_[next_read_];
    const std::uint64_t at = read_;
    const std::uint64_t left = written_ - at;
    const std::size_t size = left < PIECE ? static_cast<std::size_t>(left) : PIECE;
    lock.unlock();
    const bool ok = read_all_at(file_, at, piece.bytes.get(), size);
    lock.lock();
    if (!ok) {
      failed_ = true;
      changed_.notify_all();
      return;
    }
    piece.size = size;
    piece.full = true;
    read_ = at + size;
    next_read_ = (next_read_ + 1) % PIECES;
    changed_.notify_all();
  }
}

// Ends when every byte written is hashed, or when a read fails. The reader
// never touches a full piece, nor the hasher an empty one, so each works on
// its piece unlocked.
void DigestBehind::hash() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock,
                  [this] { return failed_ || pieces_[next_hash_].full || (done_ && hashed_ == written_); });
    if (failed_ || !pieces_[next_hash_].full) return;
    Piece& piece = pieces_[next_hash_];
    lock.unlock();
    digest_->update(piece.bytes.get(), piece.size);
    lock.lock();
    hashed_ += piece.size;
    piece.full = false;
    next_hash_ = (next_hash_ + 1) % PIECES;
    changed_.notify_all();
  }
}

}  // namespace dosinst
