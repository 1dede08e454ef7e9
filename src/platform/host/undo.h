// Taking back an installation from its run log, in three steps: reading
// the log, planning what is to be put back, and acting on the drives.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/log/json.h"
#include "platform/machine/drive.h"

namespace dosinst {

// A run log read back: its lines, each as its top-level members.
struct RunRecord {
  std::vector<std::map<std::string, JsonValue>> events;
};

// What the log says of one file, from its first and its last event.
struct UndoFile {
  std::string at;                  // the full DOS path as its drive holds it
  std::string shown;               // how the lines name it: the host path, else `at`
  bool existed = false;            // before the installation first touched it
  std::string kept;                // its copy from before, when it existed
  KeptAttributes kept_attributes;  // its permission bits, owner and time then, where known
  bool final_known = false;        // the last event says what the file holds
  bool final_present = false;
  std::string final_sha;
};

struct UndoDirectory {
  std::string at;
  std::string shown;
};

// What undo is to do, newest change first.
struct UndoPlan {
  std::vector<UndoFile> files;
  std::vector<UndoDirectory> directories;
  // Directories the installation removed, to be made again before any file
  // is put back: the outermost first.
  std::vector<UndoDirectory> removed_directories;
  // Every program started whose changes the log does not hold (it saw the
  // drives directly, not through a view), in order.
  std::vector<std::string> programs;
  std::vector<std::string> unplaced;  // host paths of changes the log places on no drive
  std::map<char, std::string> roots;  // where each drive lay on the host
};

// Reads `log_file`; the exit status when it cannot be taken back (64: it
// cannot be read, 1: it is no run log), with the message printed, else 0.
int read_run_log(const std::string& log_file, RunRecord& record);
UndoPlan plan_undo(const RunRecord& record);
// The drive of a letter for undo to act on; null when there is none.
using UndoDriveOf = std::function<Drive*(char letter)>;
// Puts the files and directories back through their drives, the kept copies
// coming from `kept` (which `kept_shown` names in the lines), and prints one
// line for each thing it does or leaves; true when everything is as it was.
// A plan that names a place on no drive of the log's start, or on one by a
// path that is not plainly the drive's own (a "." or ".." step, a step that
// leads out of the drive), or a kept copy that is not an entry of the
// folder of kept files, is refused with a message before anything changes.
bool act_undo(const UndoPlan& plan, const UndoDriveOf& drive_of, Drive& kept, const std::string& kept_shown);

// Puts the drives back as they were before the installation that `log_file`
// records: files it created are removed when they still hold what it wrote,
// files it replaced, appended to or deleted come back from the folder of
// kept files, directories it removed are made again, directories it created
// are removed when empty; a file put back gets its mode and modification
// time from before. Prints one line
// for each thing it does or leaves; returns the exit status: 0 when
// everything is as it was, 1 otherwise, 64 when the log cannot be read.
int undo_installation(const std::string& log_file);

}  // namespace dosinst
