/*
 * Builds the JSON objects for the start and the end of a run. Arrays of objects are put together
 * as text and passed on through raw; drives and disks come from the configuration, while roots and
 * the set's labels are asked of the built machine.
 */
#include "platform/host/log_events.h"

#include <string>
#include <vector>

#include "platform/log/event_names.h"

namespace dosinst {

JsonObject start_event(int argc, const char* const* argv, const HostConfig& machine, HostDos& built) {
  std::vector<std::string> options(argv + 1, argv + argc);
  std::string drives = "[";
  for (const auto& [letter, dir] : machine.drives) {
    // More than the opening bracket means an entry is already there.
    if (drives.size() > 1) drives += ',';
    drives += JsonObject().text("drive", std::string(1, letter) + ":").text("dir", dir).str();
  }
  std::vector<std::string> roots;
  // Drive numbers count from 1 for A, so C is asked for as 3. A letter without a drive in the
  // built machine gets no root.
  for (const auto& [letter, dir] : machine.drives)
    if (Drive* drive = built.drive(letter - 'A' + 1))
      roots.push_back(std::string(1, letter) + ":" + drive->host_root());
  std::string disks = "[";
  for (const HostDisk& disk : machine.disks) {
    if (disks.size() > 1) disks += ',';
    JsonObject entry;
    // A missing label is written as null, which keeps it apart from an empty one.
    if (disk.has_label) entry.text("label", disk.label);
    else entry.raw("label", "null");
    disks += entry.text("dir", disk.dir).str();
  }
  JsonObject event;
  event.text("event", EVENT_START)
      .text("version", DOSINST_VERSION)
      .texts("options", options)
      .raw("drives", drives + "]")
      .raw("disks", disks + "]");
  if (!machine.set.empty()) {
    // Every disk of the machine is then one the set gave.
    std::string found = "[";
    for (std::size_t i = 0; i < built.disk_count() && i < built.disk_names().size(); ++i) {
      if (found.size() > 1) found += ',';
      found +=
          JsonObject().texts("labels", built.labels_of_disk(i)).text("source", built.disk_names()[i]).str();
    }
    event.raw("set", JsonObject().text("path", machine.set).raw("disks", found + "]").str());
  }
  return event.texts("roots", roots);
}

JsonObject end_event(int status) {
  const char* outcome = status == 0 ? "complete" : status == 1 ? "ended" : status == 2 ? "stopped" : "failed";
  return JsonObject().text("event", EVENT_END).text("outcome", outcome).number("status", status);
}

}  // namespace dosinst
