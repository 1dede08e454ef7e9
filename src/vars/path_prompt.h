// Asking for a target directory, checking it, and creating it on request.
#pragma once

#include <string>

#include "engine/command.h"
#include "platform/dos.h"
#include "vars/var_table.h"

namespace dosinst {

// Asks for the directory of the row `name` with `prompt` (its "%s" shows `default_path`) until an answer is
// accepted, and leaves it in `destination` (at most VAR_PATH_MAX
// characters). Stops the installation when the input has ended on a refused
// answer.
Outcome prompt_path(Dos& dos, std::string& destination, const std::string& name, const char* prompt,
                    const std::string& default_path, long line);

// What the directory question makes of an answer's form, before any
// directory is looked at.
enum class PathForm {
  good,           // a drive's root, or rooted on a valid drive other than the current one
  no_drive,       // no letter and colon in front
  current_drive,  // on the drive the installation runs from
  invalid_drive,  // on a drive that does not exist
  relative,       // relative to the drive's current directory
};
PathForm path_form(Dos& dos, const std::string& answer);

// Whether `answer` names a usable directory on another drive than the
// current one. An existing directory becomes the current directory of its
// drive; a missing one is created when the user says so.
bool check_path(Dos& dos, const std::string& answer);

bool drive_is_valid(Dos& dos, char letter);

}  // namespace dosinst
