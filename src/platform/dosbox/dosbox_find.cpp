#include "platform/dosbox/dosbox_find.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace dosinst {

const char* const DOSBOX_PACKAGE = "dosbox";

namespace {

bool executable_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// `name` as a path, or looked for along PATH when it holds no slash.
bool locate(const std::string& name, std::string& path) {
  if (name.find('/') != std::string::npos) {
    path = name;
    return executable_file(name);
  }
  const char* search = std::getenv("PATH");
  const std::string dirs = search != nullptr ? search : "/bin:/usr/bin";
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = dirs.find(':', start);
    std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/" + name;
    if (executable_file(candidate)) {
      path = candidate;
      return true;
    }
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

}  // namespace

DosboxProgram find_dosbox() {
  DosboxProgram program;
  const char* named = std::getenv("DOSINST_DOSBOX");
  if (named != nullptr && named[0] != '\0') program.named = named;
  program.found = locate(program.named.empty() ? "dosbox" : program.named, program.path);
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
