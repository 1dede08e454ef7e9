// Starting programs and command lines inside DOSBox: the installer's machine
// as DOSBox is to show it (dosbox_config.h), started by run_dosbox.
#pragma once

#include <string>
#include <vector>

#include "platform/dosbox/dosbox_config.h"

#include "platform/programs/program_starter.h"

namespace dosinst {

// The machine as DOSBox is to show it, without the command; `refusal` says
// why when a drive is an image DOSBox cannot mount (left as it is else).
DosboxStart dosbox_machine(StartMachine& machine, const std::string& machine_type, std::string& refusal);

class DosboxStarter : public ProgramStarter {
 public:
  // `machine_type`: DOSBox's machine type for the display hardware.
  // `screen`: where the program's screen is seen (null: DOSBox's window).
  explicit DosboxStarter(std::string machine_type, ProgramScreen* screen = nullptr)
      : machine_type_(std::move(machine_type)), screen_(screen) {}
  // Every start that fails says why on standard error.
  int start(StartMachine& machine, const ProgramCall& call) override;

 private:
  // Looks for bwrap and tries it at the first start: false, said on
  // standard error, when the host cannot start it.
  bool find_sandbox(const std::string& word);
  // The sandbox's program once looked for; empty: none.
  bool sandbox_checked_ = false;
  std::string sandbox_;

  // DOSBox run with the program's screen in the terminal.
  int run_with_screen(const std::string& dosbox, const std::string& word, const DosboxStart& start,
                      char* const* process_env, std::string& error, std::vector<std::string>& notes,
                      int& ended_by);

  std::string machine_type_;
  ProgramScreen* screen_ = nullptr;
};

}  // namespace dosinst
