// SHA-256 of a byte stream, fed in pieces (libcrypto's, which uses the
// CPU's SHA instructions where it has them).
#pragma once

#include <cstddef>
#include <string>

struct evp_md_ctx_st;

namespace dosinst {

class Sha256 {
 public:
  // Throws std::bad_alloc when libcrypto cannot set up a digest.
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(const void* data, std::size_t count);
  // The digest as 64 lower-case hexadecimal digits; ends the stream.
  std::string hex();

 private:
  evp_md_ctx_st* context_;
};

}  // namespace dosinst
