// Starting programs and command lines inside DOSBox: the installer's machine
// as DOSBox is to show it (dosbox_config.h), started by run_dosbox.
#pragma once

#include <string>

#include "platform/programs/program_starter.h"

namespace dosinst {

class DosboxStarter : public ProgramStarter {
 public:
  // `machine_type`: DOSBox's machine type for the display hardware.
  explicit DosboxStarter(std::string machine_type) : machine_type_(std::move(machine_type)) {}
  // Every start that fails says why on standard error.
  int start(StartMachine& machine, const ProgramCall& call) override;

 private:
  // Looks for bwrap and tries it at the first start: false, said on
  // standard error, when the host cannot start it.
  bool find_sandbox(const std::string& word);
  // The sandbox's program once looked for; empty: none.
  bool sandbox_checked_ = false;
  std::string sandbox_;

  std::string machine_type_;
};

}  // namespace dosinst
