#include "platform/log/sha256.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <new>

namespace dosinst {

namespace {

// libcrypto set up once, without the system's configuration file: a digest
// needs none of what it configures, and reading it costs a file and about
// 600 KiB of memory at the first digest of every run.
bool crypto_ready() {
  static const bool ready = OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr) == 1;
  return ready;
}

}  // namespace

Sha256::Sha256() : context_(crypto_ready() ? EVP_MD_CTX_new() : nullptr) {
  if (context_ == nullptr) throw std::bad_alloc();
  if (EVP_DigestInit_ex(context_, EVP_sha256(), nullptr) != 1) {
    EVP_MD_CTX_free(context_);
    throw std::bad_alloc();
  }
}

Sha256::~Sha256() { EVP_MD_CTX_free(context_); }

void Sha256::update(const void* data, std::size_t count) {
  // SHA-256 over memory cannot fail once set up.
  if (count > 0) EVP_DigestUpdate(context_, data, count);
}

std::string Sha256::hex() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_DigestFinal_ex(context_, digest, &size);
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < size; ++i) {
    out += digits[digest[i] >> 4];
    out += digits[digest[i] & 0xF];
  }
  return out;
}

}  // namespace dosinst
