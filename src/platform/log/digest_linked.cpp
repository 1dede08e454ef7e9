// The digest linked into the program itself (the fuzz targets).
#include "platform/log/digest_calls.h"

extern "C" const DosinstDigestCalls* dosinst_digest_calls();

namespace dosinst {

const DosinstDigestCalls* digest_calls(std::string&) { return dosinst_digest_calls(); }

}  // namespace dosinst
