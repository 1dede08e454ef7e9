// The kinds of drive a distribution disk can be, one row each, chosen by
// what its path is: the first kind that claims the path opens it.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/machine/drive.h"

namespace dosinst {

// One disk that a path holds: its drive, and the name it is shown by (the
// path, or for a disk of an archive the archive and its member).
struct OpenedDisk {
  std::unique_ptr<Drive> drive;
  std::string name;
};

struct DriveKind {
  const char* name;  // for the messages: "disk image"
  // Whether the host path `path` is a drive of this kind.
  bool (*claims)(const std::string& path);
  // The drive at `path`; null, with `error` saying why, when it cannot be
  // opened.
  std::unique_ptr<Drive> (*open)(const std::string& path, std::string& error);
  // The message of a path this kind claims and cannot open, from `path`
  // and the reason.
  std::string (*refusal)(const std::string& path, const std::string& why);
  // Of a kind whose path holds a whole set (an archive): its disks, in set
  // order, in place of `open`; false, with `error` saying why, when they
  // cannot be opened. Null for a kind whose path is one disk.
  bool (*open_set)(const std::string& path, std::vector<OpenedDisk>& out, std::string& error) = nullptr;
};

// Every kind, the most particular first; the last claims every path.
std::span<const DriveKind> drive_kinds();

// The drive of the host path `path`, of the first kind that claims it; null,
// with `error` set, when that kind cannot open it.
std::unique_ptr<Drive> open_drive(const std::string& path, std::string& error);

// The disks at the host path `path`: one, or a kind's whole set. False, with
// `error` set, when the kind that claims the path cannot open them.
bool open_disks(const std::string& path, std::vector<OpenedDisk>& out, std::string& error);
// The drive of a `--drive` path, written in place: a hard-disk or
// superfloppy image when `path` is a regular file, or `IMAGE@N` of one, else
// the host folder. Null, with `error` saying why, when it cannot be opened.
std::unique_ptr<Drive> open_machine_drive(const std::string& path, std::string& error);

}  // namespace dosinst
