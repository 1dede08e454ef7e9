// Loads the archive decoder, dosinst-archive.so, the first time it is
// needed, from this program's own folders (platform/modules).
#include "platform/archive/archive_calls.h"
#include "platform/modules/private_module.h"

namespace dosinst {

namespace {

struct Loaded {
  const DosinstArchiveCalls* calls = nullptr;
  std::string why;
};

Loaded load_module() {
  Loaded out;
  PrivateModule module;
  if (!load_private_module("dosinst-archive.so", DOSINST_ARCHIVE_CALLS_SYMBOL, "the archive reader", module,
                           out.why))
    return out;
  auto get = reinterpret_cast<DosinstArchiveCallsFunction>(module.entry);
  const DosinstArchiveCalls* calls = get();
  if (calls == nullptr || calls->version != DOSINST_ARCHIVE_CALLS_VERSION ||
      calls->size != sizeof(DosinstArchiveCalls)) {
    out.why = "the archive reader '" + module.path + "' is not of this dosinst";
    unload_private_module(module);
    return out;
  }
  out.calls = calls;
  return out;
}

}  // namespace

const DosinstArchiveCalls* archive_calls(std::string& why) {
  static const Loaded loaded = load_module();
  if (loaded.calls == nullptr) why = loaded.why;
  return loaded.calls;
}

}  // namespace dosinst
