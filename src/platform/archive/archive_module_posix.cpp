// Loads the archive decoder, dosinst-archive.so, the first time it is
// needed, from this program's own folders (platform/modules).
#include "platform/archive/archive_calls.h"
#include "platform/modules/private_module.h"

namespace dosinst {

const DosinstArchiveCalls* archive_calls(std::string& why) {
  static const ModuleTable<DosinstArchiveCalls> loaded =
      load_module_table<DosinstArchiveCalls>("dosinst-archive.so", DOSINST_ARCHIVE_CALLS_SYMBOL,
                                             "the archive reader", DOSINST_ARCHIVE_CALLS_VERSION);
  if (loaded.calls == nullptr) why = loaded.why;
  return loaded.calls;
}

}  // namespace dosinst
