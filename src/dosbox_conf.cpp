/*
 * Checks beforehand that a DOSBox configuration can be made, and writes it once the installation
 * has ended. Both functions build the text with installed_dosbox_config(), so what it refuses for
 * the drives can show up before the installation.
 */
#include "dosbox_conf.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/proposals.h"
#include "platform/host/host_files.h"
#include "platform/host/log_placement.h"
#include "platform/programs/installed_dosbox.h"

namespace dosinst {

bool dosbox_conf_possible(HostDos& dos, const HostConfig& config, const std::string& file,
                          std::string& error) {
  if (!file_outside_drives(file, "DOSBox configuration", config, error)) return false;
  std::string text;
  // A trial run with no autoexec and no directory: the text is dropped, and only success or the
  // error counts.
  if (installed_dosbox_config(dos, config.dosbox.machine, "", "", text, error)) return true;
  error = "no DOSBox configuration can be written: " + error;
  return false;
}

int write_dosbox_conf(HostDos& dos, RunState& run, const HostConfig& config, const std::string& file,
                      int status) {
  if (status != EXIT_COMPLETE) {
    std::fprintf(stderr, "dosinst: the installation is not complete: no DOSBox configuration written\n");
    return status;
  }
  std::string autoexec, directory;
  // Without proposals both strings stay empty, as in the trial call.
  if (makes_proposals(run.vars)) {
    autoexec = autoexec_proposal(run.dos, run.vars, run.display);
    directory = run.vars.install_directory();
  }
  std::string text, error;
  if (!installed_dosbox_config(dos, config.dosbox.machine, autoexec, directory, text, error)) {
    std::fprintf(stderr, "dosinst: no DOSBox configuration written: %s\n", error.c_str());
    return EXIT_STOPPED;
  }
  if (write_host_file(file, text)) return status;
  // The message needs errno as the failed write left it, so no other call may come between.
  std::fprintf(stderr, "dosinst: cannot write the DOSBox configuration '%s': %s\n", file.c_str(),
               std::strerror(errno));
  return EXIT_STOPPED;
}

}  // namespace dosinst
