/*
 * Decides where the screen of a program started in DOSBox is seen and supplies the two hooks that
 * go with that start. The first opens the link and adds the resident program to DOSBox's start;
 * the second runs the screen session and settles which answers were used. Both share one link, and
 * the list of remaining answers carries over from one program to the next.
 */
#include "platform/screen/program_screen.h"

#include <cstdio>
#include <memory>

#include "platform/host/host_files.h"
#include "platform/screen/screen_link.h"

namespace dosinst {

namespace {

void say(const std::string& text) {
  // Puts out buffered standard output first, so that the message comes after it.
  std::fflush(stdout);
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace

bool parse_screen_place(const std::string& text, ScreenPlace& place) {
  if (text == "window") place = ScreenPlace::window;
  else if (text == "terminal") place = ScreenPlace::terminal;
  else return false;
  return true;
}

bool ProgramScreen::drawn() const {
  if (settings_.place == ScreenPlace::window) return false;
  if (settings_.place == ScreenPlace::automatic && has_display()) return false;
  // An unattended run needs no terminal for input, since its keys come from the answers.
  return host_is_terminal(settings_.terminal_out) &&
         (settings_.unattended || host_is_terminal(settings_.terminal_in));
}

bool ProgramScreen::linked() const {
  if (!resident_program_available()) return false;
  if (drawn()) return true;
  // Unattended, the answers type the keys wherever the screen is seen.
  return settings_.unattended && !remaining_.empty();
}

DosboxBeside ProgramScreen::beside(const std::string& word, ScreenRun& ended) {
  ended = ScreenRun::ended;
  // Both hooks hold a share of the link, so it lives as long as either of them. The watch hook
  // also keeps `this` and a reference to `ended`, which must both outlive it.
  auto link = std::make_shared<ScreenLink>();
  DosboxBeside beside;
  // The screen is dosinst's: DOSBox's window would only show it twice.
  beside.headless = drawn();
  beside.prepare = [link](const std::string& dir, DosboxStart& start, std::string& error) {
    if (!link->open(error) || !write_resident_program(dir, error)) return false;
    const char letter = dosbox_marker_drive(start);
    if (letter == 0) {
      error = "no drive letter is free for the program that shows its screen";
      return false;
    }
    const std::string drive(1, letter);
    start.serial.push_back(screen_serial_line(*link));
    // The order matters: the drive has to be mounted when the load line runs, and its letter is
    // given back straight after.
    start.before_command.push_back("mount " + drive + " \"" + dir + "\"");
    start.before_command.push_back(screen_autoexec_load(letter, *link));
    start.before_command.push_back("mount -u " + drive);
    start.before_command.push_back(SCREEN_AUTOEXEC_CLEAR);
    return true;
  };
  beside.watch = [this, link, word, &ended](ProcessId dosbox) {
    ScreenSessionOptions options;
    if (drawn()) {
      options.terminal_out = settings_.terminal_out;
      if (!settings_.unattended) options.terminal_in = settings_.terminal_in;
    }
    ScreenRules rules;
    rules.idle_ms = settings_.idle_ms;
    rules.unattended = settings_.unattended;
    ScreenAnswerer answerer(remaining_, rules);
    std::fflush(stdout);
    const ScreenSessionResult result = run_screen_session(*link, dosbox, options, answerer);
    // The answers typed are used up; the next program goes on with the rest.
    const auto used = static_cast<std::ptrdiff_t>(answerer.answered());
    // Copied before the erase below, so `given_` keeps the answers in the order used, followed by
    // what the session reports as typed.
    given_.insert(given_.end(), remaining_.begin(), remaining_.begin() + used);
    remaining_.erase(remaining_.begin(), remaining_.begin() + used);
    given_.insert(given_.end(), result.typed.begin(), result.typed.end());
    if (result.ending != ScreenEnding::gave_up) return true;
    ended = ScreenRun::gave_up;
    const long seconds = settings_.idle_ms / 1000;
    std::string text = "dosinst: " + word + " waited " + std::to_string(seconds) +
                       " s for a key that no answer gives; it was ended. Its last screen:\n";
    if (result.graphics)
      text += "(a graphics mode: the screen can be seen only in a window, --programs-screen window)\n";
    else text += result.last_screen + (result.last_screen.ends_with('\n') ? "" : "\n");
    // The used answers are already erased, so the front is the first one still waiting.
    if (!remaining_.empty())
      text += "dosinst: the next screen answer, line " + std::to_string(remaining_.front().line) +
              ", waits for \"" + remaining_.front().text + "\"\n";
    say(text);
    return false;
  };
  return beside;
}

}  // namespace dosinst
