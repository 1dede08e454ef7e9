// Finding the DOSBox program: the one that DOSINST_DOSBOX names, else
// `dosbox` along PATH.
#pragma once

#include <string>

namespace dosinst {

// The Debian package that provides DOSBox.
extern const char* const DOSBOX_PACKAGE;

struct DosboxProgram {
  bool found = false;
  std::string path;   // the program to start, when found
  std::string named;  // what DOSINST_DOSBOX holds; empty when it is not set
};

DosboxProgram find_dosbox();

// One line for `--version`: which DOSBox runs the DOS programs, or that
// none is installed.
std::string dosbox_version_line();

}  // namespace dosinst
