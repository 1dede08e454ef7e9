// Loads the digest, dosinst-digest.so, from this program's own folders
// (platform/modules).
#include "platform/log/digest_calls.h"
#include "platform/modules/private_module.h"

namespace dosinst {

const DosinstDigestCalls* digest_calls(std::string& why) {
  static const ModuleTable<DosinstDigestCalls> loaded = load_module_table<DosinstDigestCalls>(
      "dosinst-digest.so", DOSINST_DIGEST_CALLS_SYMBOL, "the digest module", DOSINST_DIGEST_CALLS_VERSION);
  if (loaded.calls == nullptr) why = loaded.why;
  return loaded.calls;
}

}  // namespace dosinst
