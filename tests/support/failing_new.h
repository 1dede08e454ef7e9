// The program's operator new replaced for the tests, so that a test can make
// one allocation fail the way an exhausted heap does.
#pragma once

#include <cstddef>

namespace dosinst::testing {

// From now on, the `n`-th allocation (counting from 1) of at least
// `min_size` bytes throws std::bad_alloc; every other one succeeds. 0 turns
// the failure off.
void fail_allocation(std::size_t n, std::size_t min_size = 0);
// Whether the allocation set to fail has failed since fail_allocation().
bool allocation_failed();

}  // namespace dosinst::testing
