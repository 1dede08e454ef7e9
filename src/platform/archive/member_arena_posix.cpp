#include <sys/mman.h>

#include <cstdint>

#include "platform/archive/member_arena.h"

namespace dosinst {

namespace {

constexpr std::uint64_t LARGE_PAGE = std::uint64_t{2} << 20;

}  // namespace

MemberArena::MemberArena(std::uint64_t capacity) {
  if (capacity == 0 || capacity > (std::uint64_t{1} << 40)) return;
  // One large page more than asked, so that the range can begin on one.
  const std::uint64_t bytes = (capacity + LARGE_PAGE - 1) / LARGE_PAGE * LARGE_PAGE + LARGE_PAGE;
  void* p = ::mmap(nullptr, static_cast<std::size_t>(bytes), PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return;
  mapping_ = static_cast<std::uint8_t*>(p);
  mapping_bytes_ = static_cast<std::size_t>(bytes);
  const auto start = reinterpret_cast<std::uintptr_t>(mapping_);
  base_ = mapping_ + ((LARGE_PAGE - start % LARGE_PAGE) % LARGE_PAGE);
  capacity_ = capacity;
  // Only advice: without large pages the range is filled page by page.
  ::madvise(base_, static_cast<std::size_t>(bytes - LARGE_PAGE), MADV_HUGEPAGE);
}

MemberArena::~MemberArena() {
  if (mapping_ != nullptr) ::munmap(mapping_, mapping_bytes_);
}

bool MemberArena::grow(std::uint64_t count) {
  if (count > capacity_ - used_) return false;
  used_ += count;
  return true;
}

void MemberArena::shrink_to(std::uint64_t offset) {
  if (offset >= used_) return;
  // The whole pages given back leave memory at once.
  constexpr std::uint64_t PAGE = 4096;
  const std::uint64_t from = (offset + PAGE - 1) / PAGE * PAGE, to = (used_ + PAGE - 1) / PAGE * PAGE;
  if (to > from) ::madvise(base_ + from, static_cast<std::size_t>(to - from), MADV_DONTNEED);
  used_ = offset;
}

}  // namespace dosinst
