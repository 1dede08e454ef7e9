/*
 * Copies the drives, disks, environment and other settings of a parsed command line into a
 * HostConfig, and turns its programs and video options into the mode and machine of the nested
 * DOSBox settings.
 */
#include "machine_config.h"

#include "platform/dosbox/dosbox_settings.h"

namespace dosinst {

HostConfig machine_config(const CommandLine& line) {
  HostConfig machine;
  machine.drives = line.drives;
  for (const DiskOption& disk : line.disks)
    machine.disks.push_back(HostDisk{disk.has_label, disk.label, disk.path});
  machine.set = line.set;
  machine.disk_drive = line.disk_drive;
  machine.env = line.env;
  machine.host_env = line.host_env;
  machine.program_view = line.program_view;
  parse_programs_mode(line.programs, machine.dosbox.mode);
  machine.dosbox.machine = dosbox_machine_for(line.video);
  return machine;
}

}  // namespace dosinst
