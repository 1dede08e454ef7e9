// SHA-256 of a byte stream, fed in pieces (libcrypto's, which uses the
// CPU's SHA instructions where it has them, through the digest module:
// platform/log/digest_calls.h).
#pragma once

#include <cstddef>
#include <string>

struct DosinstDigest;
struct DosinstDigestCalls;

namespace dosinst {

class Sha256 {
 public:
  // Throws std::bad_alloc when libcrypto cannot set up a digest, or the
  // digest module cannot be had (the runs that take digests load it before
  // anything else, and stop when it cannot be).
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(const void* data, std::size_t count);
  // The digest as 64 lower-case hexadecimal digits; ends the stream.
  std::string hex();

 private:
  const DosinstDigestCalls* calls_;
  DosinstDigest* context_;
};

}  // namespace dosinst
