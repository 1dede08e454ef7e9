// Where EXECUTE and RUN start their programs, and the DOSBox machine that
// runs the DOS programs.
#pragma once

#include <string>

#include "platform/dos.h"

namespace dosinst {

enum class ProgramsMode {
  automatic,  // DOS program files in DOSBox, everything else on the host
  host,       // everything on the host
  dosbox,     // everything in DOSBox
};

struct DosboxSettings {
  ProgramsMode mode = ProgramsMode::automatic;
  std::string machine = "svga_s3";  // DOSBox's machine type
};

// "auto", "host" or "dosbox"; false for anything else.
bool parse_programs_mode(const std::string& text, ProgramsMode& mode);

// The DOSBox machine type that shows a program the display hardware of the
// `--video` profile `video`.
const char* dosbox_machine_for(const std::string& video);

// Whether the file at the DOS path `path` is a DOS program: a ".com" file,
// or an ".exe" file that begins with "MZ" (names in any case).
bool is_dos_program(Dos& dos, const std::string& path);

}  // namespace dosinst
