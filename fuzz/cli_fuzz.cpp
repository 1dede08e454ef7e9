// libFuzzer target for the command line: the input, split at every NUL, is
// the arguments after the program name. Any arguments must give a command
// line or a one-line error, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words{"dosinst"};
  std::string word;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word += static_cast<char>(data[i]);
    }
  }
  if (size > 0) words.push_back(word);
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  argv.push_back(nullptr);

  dosinst::CommandLine options;
  std::string error;
  if (dosinst::parse_command_line(static_cast<int>(words.size()), argv.data(), options, error)) {
    for (std::size_t i = 0; i < options.drives.size(); ++i)
      for (std::size_t j = i + 1; j < options.drives.size(); ++j)
        if (options.drives[i].first == options.drives[j].first) __builtin_trap();
  } else if (error.empty()) {
    __builtin_trap();
  }
  return 0;
}
