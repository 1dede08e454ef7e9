#include "engine/proposals.h"

namespace dosinst {

void write_config_proposals(RunState&) {}

}  // namespace dosinst
