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

}  // namespace

std::unique_ptr<DigestBehind> DigestBehind::start(int file, std::shared_ptr<Sha256> digest,
                                                  std::uint64_t from) {
  const int own = ::fcntl(file, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return nullptr;
  // The thread allocates nothing: running out of memory is met here.
  std::unique_ptr<DigestBehind> behind(new DigestBehind(own, std::move(digest), from));
  try {
    behind->thread_ = std::thread(&DigestBehind::run, behind.get());
  } catch (const std::system_error&) {
    return nullptr;  // the destructor closes the descriptor
  }
  return behind;
}

DigestBehind::DigestBehind(int file, std::shared_ptr<Sha256> digest, std::uint64_t from)
    : file_(file),
      digest_(std::move(digest)),
      hashed_(from),
      written_(from),
      buffer_(std::make_unique<char[]>(PIECE)) {}

DigestBehind::~DigestBehind() {
  finish();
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
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
  return !failed_ && hashed_ == written_;
}

void DigestBehind::run() {
  char* const buffer = buffer_.get();
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return done_ || hashed_ < written_; });
    if (hashed_ == written_ || failed_) return;
    const std::uint64_t at = hashed_;
    const std::uint64_t left = written_ - at;
    const std::size_t piece = left < PIECE ? static_cast<std::size_t>(left) : PIECE;
    lock.unlock();
    const bool ok = read_all_at(file_, at, buffer, piece);
    if (ok) digest_->update(buffer, piece);
    lock.lock();
    if (!ok) {
      failed_ = true;
      return;
    }
    hashed_ = at + piece;
  }
}

}  // namespace dosinst
