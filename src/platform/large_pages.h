// Memory for large tables that are filled from their start: a block of at
// least a large page lies on whole large pages, which the kernel is advised
// to use, so that filling it takes one page fault per 2 MiB rather than one
// per 4 KiB. Smaller blocks are plain heap memory.
#pragma once

#include <cstddef>
#include <memory>

namespace dosinst {

constexpr std::size_t LARGE_PAGE_SIZE = std::size_t{2} << 20;

struct BlockFree {
  bool large = false;
  void operator()(void* block) const;
};
using Block = std::unique_ptr<unsigned char[], BlockFree>;

// A block of at least `size` bytes; throws std::bad_alloc when memory runs
// out. A block of LARGE_PAGE_SIZE or more is rounded up to whole large pages.
Block allocate_block(std::size_t size);

}  // namespace dosinst
