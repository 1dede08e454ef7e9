// Where EXECUTE and RUN start their programs, and the DOSBox machine that
// runs the DOS programs.
#pragma once

#include <string>

#include "platform/dos.h"

namespace dosinst {

enum class ProgramsMode {
  automatic,  // what a DOS machine runs in DOSBox, host programs on the host
  host,       // everything on the host
  dosbox,     // everything in DOSBox
};

class ProgramScreen;

struct DosboxSettings {
  ProgramsMode mode = ProgramsMode::automatic;
  std::string machine = "svga_s3";  // DOSBox's machine type
  // Where the programs' screens are seen, and their answers; null: in
  // DOSBox's window alone (or nowhere, headless).
  ProgramScreen* screen = nullptr;
};

// "auto", "host" or "dosbox"; false for anything else.
bool parse_programs_mode(const std::string& text, ProgramsMode& mode);

// The DOSBox machine type that shows a program the display hardware of the
// `--video` profile `video`.
const char* dosbox_machine_for(const std::string& video);

// What a program file is, by its name and its first bytes.
enum class ProgramKind {
  none,          // there is no such file
  dos_program,   // a ".com" or ".exe" file (an ".exe" without "MZ" is loaded as a ".com", as DOS does)
  dos_batch,     // a ".bat" file: a DOS batch file
  host_program,  // an ELF executable, or a file whose first line begins with "#!" (a ".bat" too)
  other,         // any other file
};

// What the file at the DOS path `path` is (names in any case).
ProgramKind program_kind(Dos& dos, const std::string& path);

}  // namespace dosinst
