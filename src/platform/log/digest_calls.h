// The calls of the log's SHA-256, as a table of plain functions. The digest
// is libcrypto's (it uses the CPU's SHA instructions where it has them),
// and libcrypto takes about 1.5 ms to load at every start, so it lives in a
// module of its own, dosinst-digest.so: a run that writes or undoes a log
// loads it before anything else happens (`digest_calls`), every other run
// never does. The fuzz targets link it in (digest_linked.cpp).
#pragma once

#include <cstddef>
#include <string>

extern "C" {

// Bumped whenever the table changes: a module of another version is
// refused, never called.
#define DOSINST_DIGEST_CALLS_VERSION 1u
// The name of the function that the module exports, giving its table.
#define DOSINST_DIGEST_CALLS_SYMBOL "dosinst_digest_calls"
// The size of a SHA-256 digest in bytes.
#define DOSINST_DIGEST_SIZE 32u

struct DosinstDigest;

struct DosinstDigestCalls {
  unsigned version;  // DOSINST_DIGEST_CALLS_VERSION
  unsigned size;     // sizeof(DosinstDigestCalls)
  // A new SHA-256 stream; null when libcrypto cannot set one up.
  DosinstDigest* (*open)();
  void (*update)(DosinstDigest*, const void* data, std::size_t count);
  // Writes the DOSINST_DIGEST_SIZE bytes of the digest and ends the stream;
  // 0 when it fails.
  int (*finish)(DosinstDigest*, unsigned char* digest);
  void (*close)(DosinstDigest*);
};

typedef const DosinstDigestCalls* (*DosinstDigestCallsFunction)();
}

namespace dosinst {

// The digest's table, loaded once; null with `why` when it cannot be had.
const DosinstDigestCalls* digest_calls(std::string& why);

}  // namespace dosinst
