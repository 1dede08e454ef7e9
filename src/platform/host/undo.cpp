/*
 * Reads a run log into events, folds them into a plan and carries the plan out on the drives, with
 * the kept copies as its source. A file's first event gives its state before the installation, its
 * last event the state the installation left, and the lists are reversed so that later changes are
 * undone first. The whole plan is checked before anything is touched. Then removed directories are
 * made again, files are put back and created directories are removed, in that order, because files
 * need their directories and a directory can go only once its files have. A step that fails is
 * printed and makes the result false, but the steps after it still run.
 */
#include "platform/host/undo.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <sstream>

#include "platform/dos_path.h"
#include "platform/drives/drive_kinds.h"
#include "platform/drives/drive_local.h"
#include "platform/host/host_files.h"
#include "platform/log/event_names.h"

namespace dosinst {

namespace {

using Members = std::map<std::string, JsonValue>;

// The largest log read.
constexpr std::size_t LOG_MAX = std::size_t{1} << 30;

// A missing key and a member of another kind both read as empty, so callers need only test for an
// empty string.
std::string text_of(const Members& m, const char* key) {
  const auto it = m.find(key);
  return it != m.end() && it->second.kind == JsonValue::Kind::text ? it->second.text : std::string();
}

// Missing or not a boolean counts as false: a program line without "view" is taken as one that had
// the drives themselves.
bool is_true(const Members& m, const char* key) {
  const auto it = m.find(key);
  return it != m.end() && it->second.kind == JsonValue::Kind::boolean && it->second.boolean;
}

bool is_file_event(const std::string& event) {
  return event == EVENT_FILE_OPENED || event == EVENT_FILE_DELETED || event == EVENT_FILE_CREATED ||
         event == EVENT_FILE_REPLACED || event == EVENT_FILE_APPENDED;
}

// The drive letter and components of a full DOS path "X:\A\B" as the log
// writes it; false for anything else: no drive, not from the root, a "."
// or ".." step, a NUL or a host separator in a step.
bool plain_place(const std::string& at, char& letter, DriveParts& parts) {
  // The NUL test has to come before c_str() is used: a C string ends at its first NUL, so whatever
  // follows it would escape the checks below.
  DosPath parsed;
  if (at.find('\0') != std::string::npos || at.find('/') != std::string::npos ||
      !split_dos_path(at.c_str(), parsed) || parsed.drive < 1 || parsed.drive > 26 || !parsed.rooted)
    return false;
  for (const std::string& part : parsed.parts)
    if (part == "." || part == "..") return false;
  // Drives count from 1, so 3 gives 'C'; the range test above keeps the result within A to Z.
  letter = static_cast<char>('A' + parsed.drive - 1);
  parts = parsed.parts;
  return true;
}

// The drive and the components of `at`; null drive when there is none.
Drive* place_of(const UndoDriveOf& drive_of, const std::string& at, DriveParts& parts) {
  char letter = 0;
  if (!plain_place(at, letter, parts)) return nullptr;
  return drive_of(letter);
}

// A kept copy is one entry of the folder of kept files.
bool plain_kept_name(const std::string& name) {
  // The explicit length 3 makes the NUL one of the characters searched for; without it the set
  // would end after the backslash.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// Why `plan` may not be acted on, or empty: see act_undo.
std::string refusal_of(const UndoPlan& plan, const UndoDriveOf& drive_of) {
  // Gives the reason a place is refused, or empty. A drive that the log names but that cannot be
  // opened passes here, since restore_file reports it later for each file on it.
  auto outside = [&](const std::string& at) -> std::string {
    char letter = 0;
    DriveParts parts, matched;
    if (!plain_place(at, letter, parts)) return "the log names " + at + ", which is no plain path of a drive";
    if (plan.roots.count(letter) == 0) return "the log names " + at + ", which lies on none of its drives";
    Drive* drive = drive_of(letter);
    if (drive != nullptr && !drive->resolve(parts, matched))
      return "the log names " + at + ", which leads out of its drive";
    return {};
  };
  for (const UndoFile& file : plan.files) {
    if (std::string why = outside(file.at); !why.empty()) return why;
    // Only a file that existed has a kept copy, so the name of a created file's copy is empty and
    // is not checked.
    if (file.existed && !plain_kept_name(file.kept))
      return "the log keeps " + file.at + " as '" + file.kept + "', which is no file of its folder";
  }
  for (const auto* dirs : {&plan.directories, &plan.removed_directories})
    for (const UndoDirectory& dir : *dirs)
      if (std::string why = outside(dir.at); !why.empty()) return why;
  return {};
}

// A digest that cannot be taken counts as a difference, so a file that cannot be read is not
// mistaken for one already restored.
bool same_files(Drive& drive, const DriveParts& parts, Drive& kept, const std::string& name) {
  std::string a, b;
  std::uint64_t na, nb;
  return drive_file_digest(drive, parts, a, na) && drive_file_digest(kept, {name}, b, nb) && a == b;
}

// Puts one file back; false when it is left as it is.
bool restore_file(const UndoFile& file, const UndoDriveOf& drive_of, Drive& kept,
                  const std::string& kept_shown) {
  DriveParts parts;
  Drive* drive = place_of(drive_of, file.at, parts);
  if (drive == nullptr) {
    std::printf("kept %s: its drive is not there\n", file.shown.c_str());
    return false;
  }
  const bool present = drive_file_present(*drive, parts);
  // Already as it was (an earlier undo got this far).
  if (!file.existed && !present) return true;
  // This has to come before the check against the final state: a file put back by an earlier undo
  // no longer has the hash the installation left, and would otherwise be reported as changed
  // afterwards.
  if (file.existed && present && same_files(*drive, parts, kept, file.kept)) return true;
  // With no known final state there is nothing to compare with, as when the last event only opened
  // the file; it is then taken back whatever it holds now.
  if (file.final_known) {
    std::string hex;
    std::uint64_t bytes;
    // A file the installation left in place must still have its hash; one it left deleted must
    // still be absent. A file deleted by the installation and later made anew by the user is
    // therefore kept.
    const bool unchanged =
        file.final_present ? present && drive_file_digest(*drive, parts, hex, bytes) && hex == file.final_sha
                           : !present;
    if (!unchanged) {
      std::printf("kept %s: changed after the installation\n", file.shown.c_str());
      return false;
    }
  }
  // The file is present here, as the absent case returned above, so removing it is all that is
  // left to do.
  if (!file.existed) {
    if (!drive->remove(parts)) {
      std::printf("kept %s: cannot remove it\n", file.shown.c_str());
      return false;
    }
    std::printf("removed %s\n", file.shown.c_str());
    return true;
  }
  if (!drive->put_back(parts, kept, file.kept, file.kept_attributes)) {
    std::printf("kept %s: cannot restore it from %s/%s\n", file.shown.c_str(), kept_shown.c_str(),
                file.kept.c_str());
    return false;
  }
  std::printf("restored %s\n", file.shown.c_str());
  return true;
}

}  // namespace

int read_run_log(const std::string& log_file, RunRecord& record) {
  std::string text;
  const char* refusal = nullptr;
  // Only `done` leaves `refusal` null; every other outcome ends with status 64 before a line is
  // parsed.
  switch (read_regular_file(log_file, LOG_MAX, text)) {
    case WholeRead::done: break;
    case WholeRead::directory: refusal = "is a directory, not a log file"; break;
    case WholeRead::not_regular: refusal = "is not a regular file"; break;
    case WholeRead::too_large: refusal = "is larger than 1 GiB"; break;
    case WholeRead::cannot_open:
    case WholeRead::failed: refusal = "cannot be read"; break;
  }
  if (refusal != nullptr) {
    std::fprintf(stderr, "dosinst: log '%s' %s\n", log_file.c_str(), refusal);
    return 64;
  }
  std::istringstream in(text);
  std::string line;
  long number = 0;
  bool started = false;
  while (std::getline(in, line)) {
    ++number;
    Members m;
    // One line that does not parse rejects the whole log, because a plan built without it could
    // miss a change.
    if (!json_parse_object(line, m)) {
      std::fprintf(stderr, "dosinst: %s:%ld: not a line of a run log; nothing undone\n", log_file.c_str(),
                   number);
      return 1;
    }
    // The start event may stand on any line; a log of valid lines without one is still refused
    // below.
    started = started || text_of(m, "event") == EVENT_START;
    record.events.push_back(std::move(m));
  }
  if (!started) {
    std::fprintf(stderr, "dosinst: %s: not a run log; nothing undone\n", log_file.c_str());
    return 1;
  }
  return 0;
}

UndoPlan plan_undo(const RunRecord& record) {
  UndoPlan plan;
  // Maps a DOS place to its index in plan.files. An index stays valid when push_back moves the
  // elements, where a pointer would not.
  std::map<std::string, std::size_t> file_index;
  bool starting = false, starting_outside = false;  // a program's start named, its end not yet
  for (const Members& m : record.events) {
    const std::string event = text_of(m, "event");
    const std::string at = text_of(m, "at");
    const std::string host = text_of(m, "host");
    const std::string shown = host.empty() ? at : host;
    if (event == EVENT_START) {
      const auto roots = m.find("roots");
      if (roots != m.end() && roots->second.kind == JsonValue::Kind::texts)
        for (const std::string& root : roots->second.texts)
          if (root.size() > 2 && root[1] == ':') plan.roots[root[0]] = root.substr(2);
    } else if (at.empty() && !host.empty() &&
               (event == EVENT_DIRECTORY_CREATED || event == EVENT_DIRECTORY_REMOVED ||
                is_file_event(event))) {
      // A line without its DOS place (a log of an older dosinst): left alone.
      if (std::find(plan.unplaced.begin(), plan.unplaced.end(), host) == plan.unplaced.end())
        plan.unplaced.push_back(host);
    } else if (event == EVENT_DIRECTORY_CREATED && !at.empty()) {
      plan.directories.push_back(UndoDirectory{at, shown});
    } else if (event == EVENT_DIRECTORY_NOT_CREATED && !at.empty()) {
      // Named before it was made, and then not made.
      if (!plan.directories.empty() && plan.directories.back().at == at) plan.directories.pop_back();
    } else if (event == EVENT_DIRECTORY_REMOVED && !at.empty()) {
      plan.removed_directories.push_back(UndoDirectory{at, shown});
    } else if (event == EVENT_PROGRAM_STARTING) {
      // A program that had the drives themselves did what no line names,
      // even when dosinst ended while it ran.
      starting = true;
      // A program started outside a view is listed at once, and its later started line then adds
      // nothing. A started line with no starting line before it adds the program itself.
      starting_outside = !is_true(m, "view");
      if (starting_outside) plan.programs.push_back(text_of(m, "dos"));
    } else if (event == EVENT_PROGRAM_STARTED) {
      // What a program did through a view is in the lines before this one.
      // A log of an older dosinst names a start only here.
      if (!is_true(m, "view") && !(starting && starting_outside)) plan.programs.push_back(text_of(m, "dos"));
      // Cleared so that the next started line is not matched with a starting line already used.
      starting = false;
    } else if (!at.empty() && is_file_event(event)) {
      // Inserts only when the place is new, so later events on the same file leave `existed`,
      // `kept` and its attributes alone. A file replaced and then deleted keeps the copy from its
      // replacement, yet ends with final_present false: undo expects it absent and puts that copy
      // back.
      auto [it, first] = file_index.emplace(at, plan.files.size());
      if (first) {
        UndoFile f;
        f.at = at;
        f.shown = shown;
        f.kept = text_of(m, "kept");
        // A first event that names no kept copy means there was no file before, and undo will
        // remove it rather than restore it.
        f.existed = !f.kept.empty();
        const auto number = [&m](const char* key) -> std::optional<std::int64_t> {
          const auto found = m.find(key);
          if (found == m.end() || found->second.kind != JsonValue::Kind::number) return std::nullopt;
          return found->second.number;
        };
        // The mask keeps the permission, set-id and sticky bits and drops the file type: 0100644
        // becomes 0644.
        if (const auto mode = number("kept_mode"))
          f.kept_attributes.mode = static_cast<std::uint32_t>(*mode) & 07777;
        const auto uid = number("kept_uid"), gid = number("kept_gid"), written = number("kept_written_ns");
        // Owner, group and time are taken together or not at all. The range test comes before the
        // casts, which would wrap a negative or larger id into some other user's.
        if (uid && gid && written && *uid >= 0 && *uid <= UINT32_MAX && *gid >= 0 && *gid <= UINT32_MAX)
          f.kept_attributes.stamp =
              FileStamp{static_cast<std::uint32_t>(*uid), static_cast<std::uint32_t>(*gid), *written};
        plan.files.push_back(f);
      }
      UndoFile& f = plan.files[it->second];
      // Runs for each event of the file, the first included, so the last one in the log decides
      // the final state.
      if (event == EVENT_FILE_OPENED) {
        f.final_known = false;  // written to until the next line says otherwise
      } else if (event == EVENT_FILE_DELETED) {
        f.final_known = true;
        f.final_present = false;
      } else {
        // A line without a hash leaves the final state unknown, and restore_file then skips its
        // comparison.
        f.final_sha = text_of(m, "sha256");
        f.final_known = !f.final_sha.empty();
        f.final_present = true;
      }
    }
  }
  // Files are ordered by their first event. Reversal puts a created A\B before A, so the inner
  // directory is removed first; a removed A\B was logged before A, so reversal makes A again
  // first. Programs and unplaced paths stay in log order.
  std::reverse(plan.files.begin(), plan.files.end());
  std::reverse(plan.directories.begin(), plan.directories.end());
  std::reverse(plan.removed_directories.begin(), plan.removed_directories.end());
  return plan;
}

bool act_undo(const UndoPlan& plan, const UndoDriveOf& drive_of, Drive& kept, const std::string& kept_shown) {
  // Checks every file and directory up front, so a bad entry late in the plan cannot leave the
  // drives half undone.
  if (const std::string refusal = refusal_of(plan, drive_of); !refusal.empty()) {
    std::fprintf(stderr, "dosinst: %s; nothing undone\n", refusal.c_str());
    return false;
  }
  bool all = true;
  for (const std::string& host : plan.unplaced) {
    std::printf("kept %s: the log does not say which drive holds it\n", host.c_str());
    all = false;
  }
  for (const UndoDirectory& dir : plan.removed_directories) {
    DriveParts parts;
    Drive* drive = place_of(drive_of, dir.at, parts);
    // Counts as success, so an undo can be run again after one that stopped partway.
    if (drive != nullptr && drive->is_dir(parts)) continue;  // there already
    if (drive != nullptr && drive->make_dir(parts)) {
      std::printf("restored directory %s\n", dir.shown.c_str());
    } else {
      std::printf("kept %s removed: cannot make it again\n", dir.shown.c_str());
      all = false;
    }
  }
  // The call stands left of && so that it runs even when `all` is already false; the other way
  // round, the first failure would skip the remaining files.
  for (const UndoFile& file : plan.files) all = restore_file(file, drive_of, kept, kept_shown) && all;
  for (const UndoDirectory& dir : plan.directories) {
    DriveParts parts;
    Drive* drive = place_of(drive_of, dir.at, parts);
    if (drive == nullptr || !drive->is_dir(parts)) continue;  // already gone
    std::string why;
    if (drive->remove_dir(parts, why)) {
      std::printf("removed directory %s\n", dir.shown.c_str());
    } else {
      std::printf("kept directory %s: %s\n", dir.shown.c_str(), why.c_str());
      all = false;
    }
  }
  // What these programs changed is unknown, so one of them is enough to make the result false even
  // if every step worked.
  for (const std::string& program : plan.programs) {
    std::printf("not undone: what %s did is outside the log\n", program.c_str());
    all = false;
  }
  return all;
}

int undo_installation(const std::string& log_file) {
  RunRecord record;
  if (const int status = read_run_log(log_file, record); status != 0) return status;
  const UndoPlan plan = plan_undo(record);
  const std::string kept_dir = log_file + ".d";
  std::string error;
  // Opened before any drive, so a missing folder of kept files ends the undo with nothing changed.
  std::unique_ptr<LocalDrive> kept = LocalDrive::open(kept_dir, error);
  if (kept == nullptr) {
    std::fprintf(stderr, "dosinst: %s: %s; nothing undone\n", log_file.c_str(), error.c_str());
    return 1;
  }
  // Owns the drives for the length of the undo. Each is opened at the first use of its letter, and
  // a failure is stored as null, so it is not tried again for every file.
  std::map<char, std::unique_ptr<Drive>> drives;
  const UndoDriveOf drive_of = [&](char letter) -> Drive* {
    auto it = drives.find(letter);
    if (it == drives.end()) {
      const auto root = plan.roots.find(letter);
      std::unique_ptr<Drive> drive;
      if (root != plan.roots.end()) drive = open_machine_drive(root->second, error);
      it = drives.emplace(letter, std::move(drive)).first;
    }
    return it->second.get();
  };
  return act_undo(plan, drive_of, *kept, kept_dir) ? 0 : 1;
}

}  // namespace dosinst
