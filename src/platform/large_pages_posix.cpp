#include <sys/mman.h>

#include <cstdint>
#include <new>

#include "platform/large_pages.h"

namespace dosinst {

void BlockFree::operator()(void* block) const {
  if (large) ::operator delete (block, std::align_val_t{LARGE_PAGE_SIZE});
  else ::operator delete(block);
}

namespace {

// Asks the kernel to map the whole pages within `size` bytes at `block` at
// once, which costs one call in place of a fault on every page as the block
// is filled. Only advice: a kernel without it leaves them to the faults.
void map_now(void* block, std::size_t size) {
#if defined(MADV_POPULATE_WRITE)
  constexpr std::uintptr_t PAGE = 4096;
  const auto from = (reinterpret_cast<std::uintptr_t>(block) + PAGE - 1) & ~(PAGE - 1);
  const auto to = (reinterpret_cast<std::uintptr_t>(block) + size) & ~(PAGE - 1);
  if (from < to) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
  (void)block;
  (void)size;
#endif
}

}  // namespace

Block allocate_block(std::size_t size) {
  if (size < LARGE_PAGE_SIZE) {
    Block block(static_cast<unsigned char*>(::operator new(size)), BlockFree{false});
    map_now(block.get(), size);
    return block;
  }
  const std::size_t rounded = (size + LARGE_PAGE_SIZE - 1) / LARGE_PAGE_SIZE * LARGE_PAGE_SIZE;
  if (rounded < size) throw std::bad_alloc();
  void* block = ::operator new (rounded, std::align_val_t{LARGE_PAGE_SIZE});
  // Only advice: without large pages the block is filled page by page.
  ::madvise(block, rounded, MADV_HUGEPAGE);
  return Block(static_cast<unsigned char*>(block), BlockFree{true});
}

}  // namespace dosinst
