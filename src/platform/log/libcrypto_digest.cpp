// The digest's table over libcrypto: the module dosinst-digest.so, and
// linked into the fuzz targets.
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "platform/log/digest_calls.h"

struct DosinstDigest {
  EVP_MD_CTX* context;
};

namespace {

// libcrypto set up without the system's configuration file: a digest
// needs none of what it configures, and reading it costs a file and about
// 600 KiB of memory at the first digest of every run. It sets itself up
// once, whatever the number of calls (which lets the module do without the
// C++ runtime's guarded statics).
bool crypto_ready() { return OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr) == 1; }

DosinstDigest* open() {
  if (!crypto_ready()) return nullptr;
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  if (context == nullptr) return nullptr;
  if (EVP_DigestInit_ex(context, EVP_sha256(), nullptr) != 1) {
    EVP_MD_CTX_free(context);
    return nullptr;
  }
  auto* digest = static_cast<DosinstDigest*>(OPENSSL_malloc(sizeof(DosinstDigest)));
  if (digest == nullptr) {
    EVP_MD_CTX_free(context);
    return nullptr;
  }
  digest->context = context;
  return digest;
}

// SHA-256 over memory cannot fail once set up.
void update(DosinstDigest* digest, const void* data, std::size_t count) {
  if (count > 0) EVP_DigestUpdate(digest->context, data, count);
}

int finish(DosinstDigest* digest, unsigned char* out) {
  unsigned char full[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(digest->context, full, &size) != 1 || size != DOSINST_DIGEST_SIZE) return 0;
  for (unsigned int i = 0; i < size; ++i) out[i] = full[i];
  return 1;
}

void close(DosinstDigest* digest) {
  if (digest == nullptr) return;
  EVP_MD_CTX_free(digest->context);
  OPENSSL_free(digest);
}

const DosinstDigestCalls CALLS = {
    DOSINST_DIGEST_CALLS_VERSION, sizeof(DosinstDigestCalls), open, update, finish, close};

}  // namespace

extern "C" __attribute__((visibility("default"))) const DosinstDigestCalls* dosinst_digest_calls() {
  return &CALLS;
}
