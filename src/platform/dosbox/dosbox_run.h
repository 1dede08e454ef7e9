// One start of DOSBox: a private temporary directory with the configuration
// file, DOSBox run on it and waited for, the directory removed again.
#pragma once

#include <string>

#include "platform/dosbox/dosbox_config.h"

namespace dosinst {

// Runs `start` in the DOSBox program `dosbox` and waits for its end;
// `process_env` is dosinst's own environment (a null end), which DOSBox gets
// with its places moved into its private directory. 0 once DOSBox has run
// the command (whatever became of the program); -1, with `error` saying why
// in one line, when it could not be started. `notes` receives what does not
// reach the program as given.
int run_dosbox(const std::string& dosbox, const DosboxStart& start, char* const* process_env,
               std::string& error, std::vector<std::string>& notes);

}  // namespace dosinst
