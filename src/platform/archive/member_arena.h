// The memory of the archive members held in memory: one range reserved
// once and handed out from its start, one member after the other, the
// member being read growing at its end. The range asks for large pages,
// so that filling it with a set of floppy images costs a few page faults
// rather than one for every 4 KiB.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dosinst {

class MemberArena {
 public:
  // Reserves `capacity` bytes; none when the range cannot be had
  // (capacity() is 0 then and every grow fails).
  explicit MemberArena(std::uint64_t capacity);
  ~MemberArena();
  MemberArena(const MemberArena&) = delete;
  MemberArena& operator=(const MemberArena&) = delete;

  std::uint64_t capacity() const { return capacity_; }
  // Bytes handed out, from the start; the next member begins here.
  std::uint64_t used() const { return used_; }
  std::uint8_t* at(std::uint64_t offset) { return base_ + offset; }
  const std::uint8_t* at(std::uint64_t offset) const { return base_ + offset; }
  // Hands out `count` more bytes at the end; false when they do not fit.
  bool grow(std::uint64_t count);
  // Gives back everything from `offset` on (the last member, moved elsewhere).
  void shrink_to(std::uint64_t offset);

 private:
  std::uint8_t* mapping_ = nullptr;
  std::size_t mapping_bytes_ = 0;
  std::uint8_t* base_ = nullptr;
  std::uint64_t capacity_ = 0;
  std::uint64_t used_ = 0;
};

}  // namespace dosinst
