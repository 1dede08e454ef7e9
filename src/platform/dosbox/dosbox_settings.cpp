#include "platform/dosbox/dosbox_settings.h"

#include <cstring>

#include "platform/dos_path.h"

namespace dosinst {

bool parse_programs_mode(const std::string& text, ProgramsMode& mode) {
  if (text == "auto") mode = ProgramsMode::automatic;
  else if (text == "host") mode = ProgramsMode::host;
  else if (text == "dosbox") mode = ProgramsMode::dosbox;
  else return false;
  return true;
}

const char* dosbox_machine_for(const std::string& video) {
  // DOSBox has no MCGA and no monochrome VGA or EGA: those profiles get the
  // VGA (whose BIOS answers the same display-combination call), the
  // monochrome EGA gets the EGA. Every monochrome text card is the Hercules
  // card, DOSBox's only one. The profiles without a video BIOS of their own
  // stand for no real card; they get DOSBox's usual VGA.
  struct Row {
    const char* video;
    const char* machine;
  };
  static const Row rows[] = {
      {"ega", "ega"},
      {"ega-mono", "ega"},
      {"cga", "cga"},
      {"mda", "hercules"},
      {"hercules", "hercules"},
      {"hercules-plus", "hercules"},
      {"hercules-incolor", "hercules"},
  };
  for (const Row& row : rows)
    if (video == row.video) return row.machine;
  return "svga_s3";
}

ProgramKind program_kind(Dos& dos, const std::string& path) {
  const int handle = dos.open_file(path.c_str(), OpenMode::read);
  if (handle < 0) return ProgramKind::none;
  char head[4] = {};
  long got = 0;
  for (long n; got < 4 && (n = dos.read_file(handle, head + got, static_cast<std::size_t>(4 - got))) > 0;)
    got += n;
  dos.close_file(handle);
  if (got >= 2 && head[0] == '#' && head[1] == '!') return ProgramKind::host_program;
  if (got == 4 && std::memcmp(head, "\177ELF", 4) == 0) return ProgramKind::host_program;
  const auto ends_with = [&](const char* tail) {
    const std::size_t n = std::strlen(tail);
    return path.size() >= n && dos_equal_nocase(path.substr(path.size() - n), tail);
  };
  if (ends_with(".com") || ends_with(".exe")) return ProgramKind::dos_program;
  if (ends_with(".bat")) return ProgramKind::dos_batch;
  return ProgramKind::other;
}

}  // namespace dosinst
