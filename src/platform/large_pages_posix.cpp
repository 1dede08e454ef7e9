#include <sys/mman.h>

#include <new>

#include "platform/large_pages.h"

namespace dosinst {

void BlockFree::operator()(void* block) const {
  if (large) ::operator delete (block, std::align_val_t{LARGE_PAGE_SIZE});
  else ::operator delete(block);
}

Block allocate_block(std::size_t size) {
  if (size < LARGE_PAGE_SIZE)
    return Block(static_cast<unsigned char*>(::operator new(size)), BlockFree{false});
  const std::size_t rounded = (size + LARGE_PAGE_SIZE - 1) / LARGE_PAGE_SIZE * LARGE_PAGE_SIZE;
  if (rounded < size) throw std::bad_alloc();
  void* block = ::operator new (rounded, std::align_val_t{LARGE_PAGE_SIZE});
  // Only advice: without large pages the block is filled page by page.
  ::madvise(block, rounded, MADV_HUGEPAGE);
  return Block(static_cast<unsigned char*>(block), BlockFree{true});
}

}  // namespace dosinst
