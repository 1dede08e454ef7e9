// libFuzzer target for the whole interpreter on the in-memory machine. The
// input is split into sections at every "\n%%\n" (see README.md): the script,
// the standard input, then files of the machine. Every run must end, with
// every file closed; the machine bounds the work of one input by failing
// everything once it has been asked too often, so a script that continues
// itself for ever ends too.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/interpreter.h"
#include "engine/run_state.h"
#include "platform/pc/simulated_pc.h"
#include "support/memory_dos.h"

namespace {

using dosinst::OpenMode;

constexpr std::string_view SECTION_MARK = "\n%%\n";
constexpr long CALL_BUDGET = 4000;              // machine calls of one input
constexpr std::size_t OUTPUT_BUDGET = 1 << 20;  // console bytes kept

// The in-memory machine with a budget: once spent, opens, directory changes
// and label searches fail and the console has no more input, so the run
// ends by its own error paths. Console output beyond its budget is dropped.
class BoundedDos : public dosinst::testing::MemoryDos {
 public:
  bool spent() const { return calls_ > CALL_BUDGET; }

  bool change_dir(const char* path) override { return charge() && MemoryDos::change_dir(path); }
  bool make_dir(const char* path) override { return charge() && MemoryDos::make_dir(path); }
  bool label_find_first(dosinst::LabelRecord& record) override {
    return charge() && MemoryDos::label_find_first(record);
  }
  bool label_find_next(dosinst::LabelRecord& record) override {
    return charge() && MemoryDos::label_find_next(record);
  }
  int open_file(const char* path, OpenMode mode) override {
    return charge() ? MemoryDos::open_file(path, mode) : -1;
  }
  bool delete_file(const char* path) override { return charge() && MemoryDos::delete_file(path); }
  void write_out(const char* data, std::size_t count) override {
    charge();
    if (output.size() + count <= OUTPUT_BUDGET) MemoryDos::write_out(data, count);
  }
  bool read_line(std::string& line) override {
    if (!charge()) {
      line.clear();
      return false;
    }
    return MemoryDos::read_line(line);
  }
  int read_key() override { return charge() ? MemoryDos::read_key() : dosinst::KEY_NONE; }
  int start_program(const char* path, const char* const* argv) override {
    return charge() ? MemoryDos::start_program(path, argv) : -1;
  }
  int run_interpreter(const char* const* argv) override {
    return charge() ? MemoryDos::run_interpreter(argv) : -1;
  }

 private:
  bool charge() { return ++calls_ <= CALL_BUDGET; }
  long calls_ = 0;
};

std::vector<std::string_view> split_sections(std::string_view input) {
  std::vector<std::string_view> sections;
  for (;;) {
    const std::size_t mark = input.find(SECTION_MARK);
    sections.push_back(input.substr(0, mark));
    if (mark == std::string_view::npos) return sections;
    input.remove_prefix(mark + SECTION_MARK.size());
  }
}

// A file section: its first line is the path, the rest is its content. A
// path ending in '\' is a directory; "2:NAME" is a file of the second disk;
// "*ARG", "*ENV" (NAME=VALUE lines) and "*VIDEO" set the first argument,
// the environment and the display.
void stage(BoundedDos& dos, std::string_view section, std::string& argument, std::string& video) {
  const std::size_t end = section.find('\n');
  std::string path(section.substr(0, end));
  const std::string_view content = end == std::string_view::npos ? "" : section.substr(end + 1);
  if (!path.empty() && path.back() == '\r') path.pop_back();
  if (path.empty() || path.find('\0') != std::string::npos) return;
  if (path == "*ARG") {
    argument = content;
  } else if (path == "*VIDEO") {
    video = content;
  } else if (path == "*ENV") {
    for (std::string_view rest = content; !rest.empty();) {
      const std::string_view row = rest.substr(0, rest.find('\n'));
      rest.remove_prefix(std::min(rest.size(), row.size() + 1));
      const std::size_t eq = row.find('=');
      if (eq != std::string_view::npos && eq > 0)
        dos.set_env(std::string(row.substr(0, eq)).c_str(), std::string(row.substr(eq + 1)));
    }
  } else if (path.size() > 2 && path.compare(0, 2, "2:") == 0) {
    dos.insert_disk(1);
    if (path.back() == '\\') dos.put_dir(path.substr(2, path.size() - 3));
    else dos.put_file(path.substr(2), std::string(content));
    dos.insert_disk(0);
  } else if (path.back() == '\\') {
    dos.put_dir(path.substr(0, path.size() - 1));
  } else {
    dos.put_file(path, std::string(content));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string_view> sections =
      split_sections(std::string_view(reinterpret_cast<const char*>(data), size));
  BoundedDos dos;
  dos.add_disk({"DISK1"});
  dos.add_disk({"DISK2"});
  dos.add_drive('C');
  dos.add_drive('D');
  dos.put_dir("C:\\APP");
  dos.put_file("INSTALL.TXT", std::string(sections[0]));
  if (sections.size() > 1) dos.input = sections[1];
  std::string argument;
  std::string video = "vga";
  for (std::size_t i = 2; i < sections.size(); ++i) stage(dos, sections[i], argument, video);

  const dosinst::VideoProfile* profile = dosinst::find_video_profile(video);
  if (profile == nullptr) profile = dosinst::find_video_profile("vga");
  dosinst::SimulatedPc pc(*profile);
  dosinst::RunState run(dos, pc, argument);
  const int status = dosinst::run_installation(run);
  if (status != dosinst::EXIT_COMPLETE && status != dosinst::EXIT_USER && status != dosinst::EXIT_STOPPED)
    __builtin_trap();
  if (dos.open_handles() != 0) __builtin_trap();
  return 0;
}
