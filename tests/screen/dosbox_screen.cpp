// dosbox_screen: a test tool that runs one DOS program in a headless DOSBox
// with its screen linked to the terminal, as dosinst's DOSBox start does:
// the resident program loaded before it, the screen drawn on standard
// output when that is a terminal, the keys of standard input typed into it,
// and screen-matched answers.
//
//   dosbox_screen [--answers FILE] [--unattended] [--idle SECONDS]
//                 [--save-answers FILE] [--machine TYPE] [--no-screen] DIR PROGRAM
//
// DIR is drive C: and the current directory; PROGRAM runs there. Exit 0
// when the program ended, 2 when an unattended program waited for an answer
// there was not (its last screen on standard error), 1 for any other fault.
// --no-screen starts the same DOSBox without the link, for comparison.
// DOSBox runs in a process group of its own, which is ended on every way
// out.
#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/screen/screen_answers.h"
#include "platform/screen/screen_link.h"

using namespace dosinst;

namespace {

volatile sig_atomic_t dosbox_group = 0;

void end_group(int) {
  if (dosbox_group > 0) ::kill(-dosbox_group, SIGKILL);
  ::_exit(1);
}

int remove_entry(const char* path, const struct stat*, int, struct FTW*) {
  return ::remove(path) == 0 ? 0 : 0;
}

struct Cleanup {
  std::string dir;
  pid_t pid = -1;
  ~Cleanup() {
    if (pid > 0) {
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    if (!dir.empty()) ::nftw(dir.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
  }
};

int fail(const std::string& message) {
  std::fprintf(stderr, "dosbox_screen: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string answers_file, save_file;
  std::string machine = "svga_s3";
  bool linked = true;
  ScreenRules rules;
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    const std::string option = argv[i];
    if (option == "--no-screen") {
      linked = false;
      continue;
    }
    if (i + 1 >= argc) return fail("usage: dosbox_screen [options] DIR PROGRAM");
    if (option == "--answers") {
      answers_file = argv[++i];
    } else if (option == "--unattended") {
      rules.unattended = true;
    } else if (option == "--idle") {
      rules.idle_ms = std::atol(argv[++i]) * 1000L;
    } else if (option == "--save-answers") {
      save_file = argv[++i];
    } else if (option == "--machine") {
      machine = argv[++i];
    } else {
      return fail("unknown option " + option);
    }
  }
  if (argc - i != 2) return fail("usage: dosbox_screen [options] DIR PROGRAM");
  const std::string drive = argv[i];
  const std::string program = argv[i + 1];

  std::vector<ScreenAnswer> answers;
  if (!answers_file.empty()) {
    std::ifstream in(answers_file);
    std::string line;
    long number = 0;
    while (std::getline(in, line)) {
      ++number;
      if (!is_screen_answer_line(line)) continue;
      ScreenAnswer answer;
      std::string error;
      if (!parse_screen_answer(line, answer, error))
        return fail(answers_file + ":" + std::to_string(number) + ": " + error);
      answer.line = number;
      answers.push_back(answer);
    }
  }

  Cleanup cleanup;
  char templ[] = "/tmp/dosbox-screen-XXXXXX";
  if (::mkdtemp(templ) == nullptr) return fail("no temporary directory");
  cleanup.dir = templ;
  std::string error;
  ScreenLink link;
  if (linked && (!link.open(error) || !write_resident_program(cleanup.dir, error))) return fail(error);

  std::ostringstream conf;
  conf << "[sdl]\nfullscreen=false\nwaitonerror=false\nmapperfile=" << cleanup.dir << "/mapper.map\n"
       << "[dosbox]\nmachine=" << machine << "\ncaptures=" << cleanup.dir << "/capture\n"
       << "[cpu]\ncore=auto\ncycles=max\n[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n"
       << "[sblaster]\nsbtype=none\n[dos]\nkeyboardlayout=none\n"
       << "[serial]\n"
       << (linked ? screen_serial_line(link) : "serial1=disabled") << "\nserial2=disabled\n"
       << "[autoexec]\n@echo off\nmount y \"" << cleanup.dir << "\"\n";
  if (linked) conf << screen_autoexec_load('Y', link) << "\n";
  conf << "mount -u y\nmount c \"" << drive << "\"\nc:\n"
       << SCREEN_AUTOEXEC_CLEAR << "\n"
       << program << "\nexit\n";
  const std::string conf_path = cleanup.dir + "/dosbox.conf";
  std::ofstream(conf_path) << conf.str();

  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, "HOME=", 5) != 0 && std::strncmp(*e, "DISPLAY=", 8) != 0 &&
        std::strncmp(*e, "SDL_", 4) != 0 && std::strncmp(*e, "XDG_", 4) != 0 &&
        std::strncmp(*e, "TMPDIR=", 7) != 0)
      env.push_back(*e);
  for (const char* name : {"HOME", "TMPDIR", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"})
    env.push_back(std::string(name) + "=" + cleanup.dir);
  env.push_back("SDL_VIDEODRIVER=dummy");
  env.push_back("SDL_AUDIODRIVER=dummy");
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string dosbox = "/usr/bin/dosbox";
  std::string conf_flag = "-conf";
  std::vector<char*> args = {dosbox.data(), conf_flag.data(), const_cast<char*>(conf_path.c_str()), nullptr};
  const std::string log = cleanup.dir + "/dosbox.log";

  ::signal(SIGINT, end_group);
  ::signal(SIGTERM, end_group);
  ::signal(SIGHUP, end_group);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in >= 0 && out >= 0 && ::dup2(in, 0) >= 0 && ::dup2(out, 1) >= 0 && ::dup2(out, 2) >= 0 &&
        ::chdir(cleanup.dir.c_str()) == 0)
      ::execve(args[0], args.data(), envp.data());
    ::_exit(127);
  }
  if (pid < 0) return fail("cannot start DOSBox");
  ::setpgid(pid, pid);
  cleanup.pid = pid;
  dosbox_group = pid;

  if (!linked) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    cleanup.pid = -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
  }
  ScreenSessionOptions options;
  options.terminal_in = ::isatty(0) ? 0 : -1;
  options.terminal_out = ::isatty(1) ? 1 : -1;
  ScreenAnswerer answerer(answers, rules);
  const ScreenSessionResult result = run_screen_session(link, pid, options, answerer);

  if (!save_file.empty()) {
    std::ofstream out(save_file);
    for (const ScreenAnswer& answer : result.typed) out << screen_answer_line(answer) << "\n";
  }
  if (result.ending == ScreenEnding::gave_up) {
    std::fprintf(stderr,
                 "The program waits for an answer that the answers file does not have. Its screen:\n%s\n",
                 result.last_screen.c_str());
    return 2;
  }
  if (result.ending == ScreenEnding::no_link) return fail("the screen link did not come up");
  int status = 0;
  ::waitpid(pid, &status, 0);
  cleanup.pid = -1;
  return 0;
}
