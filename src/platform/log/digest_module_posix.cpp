// Loads the digest, dosinst-digest.so, from this program's own folders
// (platform/modules).
#include "platform/log/digest_calls.h"
#include "platform/modules/private_module.h"

namespace dosinst {

namespace {

struct Loaded {
  const DosinstDigestCalls* calls = nullptr;
  std::string why;
};

Loaded load_module() {
  Loaded out;
  PrivateModule module;
  if (!load_private_module("dosinst-digest.so", DOSINST_DIGEST_CALLS_SYMBOL, "the digest module", module,
                           out.why))
    return out;
  auto get = reinterpret_cast<DosinstDigestCallsFunction>(module.entry);
  const DosinstDigestCalls* calls = get();
  if (calls == nullptr || calls->version != DOSINST_DIGEST_CALLS_VERSION ||
      calls->size != sizeof(DosinstDigestCalls)) {
    out.why = "the digest module '" + module.path + "' is not of this dosinst";
    unload_private_module(module);
    return out;
  }
  out.calls = calls;
  return out;
}

}  // namespace

const DosinstDigestCalls* digest_calls(std::string& why) {
  static const Loaded loaded = load_module();
  if (loaded.calls == nullptr) why = loaded.why;
  return loaded.calls;
}

}  // namespace dosinst
