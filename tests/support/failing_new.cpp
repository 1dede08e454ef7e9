/*
 * Replaces the global operator new and delete by malloc and free, with a countdown that makes one
 * chosen allocation fail. fail_allocation() arms the countdown, allocate() runs it down, and
 * allocation_failed() tells whether it got to zero.
 */
#include "support/failing_new.h"

#include <cstdlib>
#include <new>

namespace dosinst::testing {

namespace {

std::size_t countdown = 0;
std::size_t smallest_counted = 0;
bool failed = false;

void* allocate(std::size_t size) {
  // The size is tested before the decrement, so small requests don't count. After
  // fail_allocation(2, 100), requests of 50, 200 and 300 bytes fail at the 300; the countdown then
  // stays at 0 and later requests go through.
  if (countdown > 0 && size >= smallest_counted && --countdown == 0) {
    failed = true;
    throw std::bad_alloc();
  }
  // malloc(0) may return null, which would look like an exhausted heap.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void* allocate_or_null(std::size_t size) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

void fail_allocation(std::size_t n, std::size_t min_size) {
  countdown = n;
  smallest_counted = min_size;
  failed = false;
}

bool allocation_failed() { return failed; }

}  // namespace dosinst::testing

// Every form that hands out memory from malloc, and every form that gives it
// back, so that the two always match.
void* operator new(std::size_t size) { return dosinst::testing::allocate(size); }
void* operator new[](std::size_t size) { return dosinst::testing::allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return dosinst::testing::allocate_or_null(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return dosinst::testing::allocate_or_null(size);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
