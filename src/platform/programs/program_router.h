// Where EXECUTE and RUN start their programs (`--programs`): on the host or
// in DOSBox.
#pragma once

#include "platform/dosbox/dosbox_settings.h"
#include "platform/programs/dosbox_starter.h"
#include "platform/programs/host_starter.h"

namespace dosinst {

class ProgramRouter : public ProgramStarter {
 public:
  explicit ProgramRouter(const DosboxSettings& settings)
      : mode_(settings.mode), dosbox_(settings.machine, settings.screen) {}
  int start(StartMachine& machine, const ProgramCall& call) override;
  // Whether the last start was DOSBox's rather than the host's.
  bool last_in_dosbox() const { return last_in_dosbox_; }

 private:
  ProgramsMode mode_;
  HostStarter host_;
  DosboxStarter dosbox_;
  bool last_in_dosbox_ = false;
};

}  // namespace dosinst
