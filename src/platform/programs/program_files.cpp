/*
 * Resolves a program path to the first candidate the machine finds, and packs the result with the
 * caller's words into a ProgramCall.
 */
#include "platform/programs/program_files.h"

#include <vector>

#include "platform/dos_path.h"
#include "platform/programs/program_starter.h"

namespace dosinst {

bool find_dos_file(StartMachine& machine, const char* path, std::string& dos_path) {
  for (const std::string& candidate : program_candidates(path)) {
    std::vector<std::string> parts;
    int drive = 0;
    if (!machine.find_file(candidate.c_str(), parts, drive)) continue;
    // Drive numbers start at 1, so drive 3 with parts DIR and A.EXE gives C:\DIR\A.EXE.
    dos_path = std::string(1, static_cast<char>('A' + drive - 1)) + ":";
    for (const auto& part : parts) dos_path += "\\" + part;
    return true;
  }
  return false;
}

ProgramCall program_call(StartMachine& machine, const char* const* argv, bool command_line) {
  ProgramCall call;
  call.argv = argv;
  call.command_line = command_line;
  // With no file found, kind keeps its default, none.
  if (find_dos_file(machine, argv[0], call.file)) call.kind = program_kind(machine.dos(), call.file);
  else call.file.clear();
  return call;
}

}  // namespace dosinst
