/*
 * Keeps a member's bytes in a vector, in a shared arena or in a file, and moves them to the file
 * when memory no longer serves. fd_ tells the file from memory and arena_ the arena from the
 * vector, while size_ counts the bytes in each case. Once in the file, a store stays there.
 */
#include "platform/archive/member_store.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/host/host_files.h"

namespace dosinst {

std::unique_ptr<MemberStore> MemberStore::make(std::uint64_t expected, std::uint64_t memory_limit,
                                               std::string& error, MemberArena* arena) {
  std::unique_ptr<MemberStore> store(new MemberStore());
  store->memory_limit_ = memory_limit;
  if (arena != nullptr && arena->capacity() > 0) {
    store->arena_ = arena;
    store->arena_offset_ = arena->used();
  }
  if (expected <= memory_limit) {
    if (store->arena_ == nullptr) store->bytes_.reserve(static_cast<std::size_t>(expected));
    return store;
  }
  if (!store->to_file(error)) return nullptr;
  return store;
}

// Without an arena the pointer holds only until an append makes the vector reallocate.
const std::uint8_t* MemberStore::memory() const {
  if (!in_memory()) return nullptr;
  return arena_ != nullptr ? arena_->at(arena_offset_) : bytes_.data();
}

bool MemberStore::append(const void* data, std::size_t count, std::string& error) {
  // The room left is the limit less size_, with min keeping the subtraction from wrapping: at
  // limit 100 and size 90, 11 more bytes go to the file.
  if (fd_ < 0 && count > memory_limit_ - std::min<std::uint64_t>(memory_limit_, size_) && !to_file(error))
    return false;
  if (fd_ < 0) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    // When the arena cannot grow by count, the repeated call takes the file branch, because
    // to_file has set fd_.
    if (arena_ != nullptr && (arena_->used() != arena_offset_ + size_ || !arena_->grow(count)))
      return to_file(error) && append(data, count, error);
    if (arena_ != nullptr && count > 0) std::memcpy(arena_->at(arena_offset_ + size_), p, count);
    else bytes_.insert(bytes_.end(), p, p + count);
    size_ += count;
    return true;
  }
  if (!write_all_at(fd_, size_, data, count)) {
    error = "cannot write the private temporary file: " + std::string(std::strerror(errno));
    return false;
  }
  size_ += count;
  return true;
}

bool MemberStore::read_at(std::uint64_t offset, void* buffer, std::size_t count) {
  // Compared by subtraction, since offset + count could overflow.
  if (offset > size_ || count > size_ - offset) return false;
  if (fd_ < 0) {
    if (count > 0) std::memcpy(buffer, memory() + offset, count);
    return true;
  }
  return read_all_at(fd_, offset, buffer, count);
}

}  // namespace dosinst
