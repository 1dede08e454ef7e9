// The archive decoder linked into the program itself (the fuzz targets).
#include "platform/archive/archive_calls.h"

extern "C" const DosinstArchiveCalls* dosinst_archive_calls();

namespace dosinst {

const DosinstArchiveCalls* archive_calls(std::string&) { return dosinst_archive_calls(); }

}  // namespace dosinst
