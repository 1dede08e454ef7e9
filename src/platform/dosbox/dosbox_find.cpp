/*
 * Looks up the DOSBox program afresh on each call and words the outcome as one line, which tells
 * an override that names no program apart from a missing installation.
 */
#include "platform/dosbox/dosbox_find.h"

#include <cstdlib>

#include "platform/programs/host_process.h"

namespace dosinst {

const char* const DOSBOX_PACKAGE = "dosbox";

DosboxProgram find_dosbox() {
  DosboxProgram program;
  const char* named = std::getenv("DOSINST_DOSBOX");
  // An empty variable counts as unset, so the search falls back to `dosbox`.
  if (named != nullptr && named[0] != '\0') program.named = named;
  program.found = find_executable(program.named.empty() ? "dosbox" : program.named, program.path);
  if (!program.found) program.path.clear();
  return program;
}

std::string dosbox_version_line() {
  const DosboxProgram program = find_dosbox();
  if (program.found) return "DOS programs run in DOSBox: " + program.path;
  if (!program.named.empty())
    return "DOS programs need DOSBox: DOSINST_DOSBOX names '" + program.named + "', which is no program";
  return std::string("DOS programs need DOSBox, which is not installed (the package ") + DOSBOX_PACKAGE + ")";
}

}  // namespace dosinst
