// The kinds of drive a distribution disk can be, one row each, chosen by
// what its path is: the first kind that claims the path opens it.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "platform/machine/drive.h"

namespace dosinst {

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
};

// Every kind, the most particular first; the last claims every path.
std::span<const DriveKind> drive_kinds();

// The drive of the host path `path`, of the first kind that claims it; null,
// with `error` set, when that kind cannot open it.
std::unique_ptr<Drive> open_drive(const std::string& path, std::string& error);

// The drive of a `--drive` path, written in place: a hard-disk or
// superfloppy image when `path` is a regular file, or `IMAGE@N` of one, else
// the host folder. Null, with `error` saying why, when it cannot be opened.
std::unique_ptr<Drive> open_machine_drive(const std::string& path, std::string& error);

}  // namespace dosinst
