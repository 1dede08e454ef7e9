// One installation run on the machine every unit test of the commands
// starts from: in memory, with a VGA display, the distribution disks DISK1
// (in the drive) and DISK2, and a drive C: with a directory C:\APP.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/command_table.h"
#include "engine/run_state.h"
#include "platform/pc/simulated_pc.h"
#include "support/memory_dos.h"

namespace dosinst::testing {

template <class Machine = MemoryDos>
struct TestRun {
  Machine dos;
  SimulatedPc pc{*find_video_profile("vga")};
  RunState run{dos, pc, ""};

  TestRun() {
    dos.add_disk({"DISK1"});
    dos.add_disk({"DISK2"});
    dos.add_drive('C');
    dos.put_dir("C:\\APP");
  }

  // Runs the command `keyword` through its table row, as the script line
  // numbered `line` with `parameters`.
  Outcome command(const std::string& keyword, const std::string& parameters, long line) {
    for (const CommandEntry& entry : command_table())
      if (keyword == entry.keyword) return entry.handler(run, parameters.c_str(), line);
    ADD_FAILURE() << "no command " << keyword;
    return Outcome::stop;
  }

  // Appends a row to the variable table, as a definition would; the newest
  // row is the current target.
  void define(const char* name, const std::string& path, VarKind kind = VarKind::KIND_DIR) {
    run.vars.rows.push_back(InstallVar{kind, name, path});
  }
};

}  // namespace dosinst::testing
