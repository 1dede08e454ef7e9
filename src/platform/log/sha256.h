// SHA-256 of a byte stream, fed in pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace dosinst {

class Sha256 {
 public:
  Sha256();
  void update(const void* data, std::size_t count);
  // The digest as 64 lower-case hexadecimal digits; ends the stream.
  std::string hex();

 private:
  void block(const unsigned char* p);
  std::uint32_t state_[8];
  unsigned char buffer_[64];
  std::size_t used_ = 0;
  std::uint64_t total_ = 0;
};

}  // namespace dosinst
