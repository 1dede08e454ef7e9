// The host command line.
#pragma once

#include <string>
#include <vector>

#include "platform/host/host_dos.h"

namespace dosinst {

constexpr int EXIT_USAGE = 64;

struct CommandLine {
  HostConfig machine;
  std::string video = "vga";
  std::vector<std::string> operands;
  std::string answers_file;  // --answers
  bool unattended = false;   // --unattended: no keyboard
  std::string log_file;      // --log
  std::string undo_file;     // --undo: the log of the installation to take back
  bool help = false;
  bool version = false;
  bool video_list = false;
};

// False, with `error` naming the fault in one line, for a bad command line.
bool parse_command_line(int argc, const char* const* argv, CommandLine& out, std::string& error);

extern const char* const USAGE_TEXT;

}  // namespace dosinst
