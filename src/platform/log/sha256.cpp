/*
 * Forwards a SHA-256 stream to the table of calls that digest_calls supplies, keeping one open
 * context from construction to destruction.
 */
#include "platform/log/sha256.h"

#include <new>

#include "platform/log/digest_calls.h"

namespace dosinst {

namespace {

const DosinstDigestCalls* loaded_calls() {
  std::string why;
  const DosinstDigestCalls* calls = digest_calls(why);
  if (calls == nullptr) throw std::bad_alloc();
  return calls;
}

}  // namespace

// `calls_` must stay declared before `context_`, whose initializer already calls through it.
Sha256::Sha256() : calls_(loaded_calls()), context_(calls_->open()) {
  if (context_ == nullptr) throw std::bad_alloc();
}

Sha256::~Sha256() { calls_->close(context_); }

void Sha256::update(const void* data, std::size_t count) { calls_->update(context_, data, count); }

std::string Sha256::hex() {
  unsigned char digest[DOSINST_DIGEST_SIZE] = {};
  // A failed finish gives an empty string, never a partial digest.
  if (calls_->finish(context_, digest) == 0) return {};
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char byte : digest) {
    out += digits[byte >> 4];
    out += digits[byte & 0xF];
  }
  return out;
}

}  // namespace dosinst
