// The bytes of one archive member, read straight from the archive: in
// memory, or for a big member in a private temporary file (a file in a
// directory of mode 0700, both removed at once, so that no name is left on
// the host; only the descriptor keeps it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/archive/member_arena.h"
#include "platform/fat/image_source.h"

namespace dosinst {

class MemberStore : public ImageSource {
 public:
  // A store for `expected` bytes (0 when not known): in memory while it
  // holds no more than `memory_limit`, else, from the start or from the
  // append that goes past it, a private file under TMPDIR (or /tmp). Null
  // with `error` when the file cannot be made. With `arena`, the memory is
  // the arena's, from its end: the store must then be the one that grows
  // there until the next is made, and the arena must outlive it.
  static std::unique_ptr<MemberStore> make(std::uint64_t expected, std::uint64_t memory_limit,
                                           std::string& error, MemberArena* arena = nullptr);
  ~MemberStore() override;
  MemberStore(const MemberStore&) = delete;
  MemberStore& operator=(const MemberStore&) = delete;

  // Adds bytes at the end; false (with `error`) when the file cannot take them.
  bool append(const void* data, std::size_t count, std::string& error);

  std::uint64_t size() const override { return size_; }
  bool read_at(std::uint64_t offset, void* buffer, std::size_t count) override;

  bool in_memory() const { return fd_ < 0; }
  // The bytes of a member held in memory (null for one in a file).
  const std::uint8_t* memory() const;

 private:
  MemberStore() = default;
  bool to_file(std::string& error);
  std::uint64_t memory_limit_ = 0;
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::vector<std::uint8_t> bytes_;  // without an arena
  MemberArena* arena_ = nullptr;
  std::uint64_t arena_offset_ = 0;  // where the bytes begin in it
};

}  // namespace dosinst
