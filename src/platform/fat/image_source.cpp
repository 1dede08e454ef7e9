/*
 * Copies ranges of caller-held bytes; testing the count against the remainder avoids overflow in
 * offset + count.
 */
#include "platform/fat/image_source.h"

#include <cstring>

namespace dosinst {

bool MemoryImage::read_at(std::uint64_t offset, void* buffer, std::size_t count) {
  if (offset > size_ || count > size_ - offset) return false;
  if (count > 0) std::memcpy(buffer, data_ + offset, count);
  return true;
}

}  // namespace dosinst
