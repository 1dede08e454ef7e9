// DOS programs' screens during a real installation: dosinst runs a script
// whose EXECUTE starts a DOS program compiled by bcc in a headless DOSBox;
// unattended, the answers file's screen lines answer it; on a terminal
// (tmux, without a display) its screen is drawn there and the test types
// at it, and the answers saved from that run replay it.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/case_files.h"
#include "support/command_output.h"

namespace fs = std::filesystem;
using dosinst::testing::output_of;
using dosinst::testing::read_all;

namespace {

// The script: a path question of the installer's own, then a batch file
// that goes to drive C: and starts the program there, so that it writes
// its result file on C:.
const char* const SCRIPT = "SET 0 APP C:\\APP Where? [%s] \nEXECUTE  D  A:\\GO.BAT\n";

// What the installation prints when APP is C:\MINE, created, and the
// program runs to its end.
const char* const COMPLETE_OUTPUT =
    "\n  Monitor: Color VGA                  \n\n\n"
    "Where? [C:\\APP] C:\\MINE\n\n"
    "    Directory <C:\\MINE> does not exist, create? (Y/N)  > Y\n\n\n\n\n"
    "       Instalation complete\n";

class InstallScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v dosbox >/dev/null 2>&1") != 0) GTEST_SKIP() << "DOSBox is not installed";
    for (const char* program : {"MENU.COM", "ASK.COM"})
      if (!fs::exists(fs::path(DOSINST_DOS_PROGRAMS_DIR) / program))
        GTEST_SKIP() << program << " was not built (bcc)";
    char templ[] = "/tmp/dosinst-install-screen-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // A fresh set in `name`/disk that starts `program`, and its drive C:.
  void make_set(const std::string& name, const std::string& program) {
    const fs::path disk = dir_ / name / "disk";
    fs::create_directories(disk);
    fs::create_directories(dir_ / name / "c");
    fs::copy_file(fs::path(DOSINST_DOS_PROGRAMS_DIR) / program, disk / program);
    std::ofstream(disk / "GO.BAT") << "@ECHO OFF\r\nC:\r\nA:\\" << program << "\r\n";
    std::ofstream(disk / "install.txt") << SCRIPT;
  }
  std::string args(const std::string& name) {
    return "-d C:=" + (dir_ / name / "c").string() + " -k D=" + (dir_ / name / "disk").string() + " -- C:";
  }
  // dosinst on `name`'s set, off a terminal and without a display, ended
  // by `timeout` should it hang: its status, output and error.
  int run(const std::string& name, const std::string& options, std::string& out, std::string& err) {
    const std::string command =
        "cd " + (dir_ / name / "c").string() +
        " && env -u DISPLAY -u WAYLAND_DISPLAY timeout -s TERM 90 " DOSINST_BINARY " --no-log " + options +
        " " + args(name) + " </dev/null >" + (dir_ / "stdout").string() + " 2>" + (dir_ / "stderr").string();
    const int status = std::system(command.c_str());
    out = read_all(dir_ / "stdout");
    err = read_all(dir_ / "stderr");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string answers(const std::string& text) {
    const fs::path file = dir_ / "answers.txt";
    std::ofstream(file) << text;
    return file.string();
  }

  fs::path dir_;
};

TEST_F(InstallScreen, AnUnattendedProgramIsAnsweredFromItsScreen) {
  make_set("set", "ASK.COM");
  const std::string file = answers(
      "APP=C:\\MINE\ncreate=yes\nscreen: Install directory? = C:\\GAMES{Enter}\n"
      "screen: Sound card (1-4)? = 4{Enter}\n");
  std::string out, err;
  ASSERT_EQ(run("set", "--unattended --program-idle 10 --answers " + file, out, err), 0) << err;
  EXPECT_EQ(out, COMPLETE_OUTPUT);
  EXPECT_EQ(err, "");
  EXPECT_EQ(read_all(dir_ / "set" / "c" / "ANSWERS.TXT"), "dir=C:\\GAMES\ncard=4\n");
  EXPECT_TRUE(fs::is_directory(dir_ / "set" / "c" / "MINE"));
}

TEST_F(InstallScreen, AMissingAnswerStopsTheInstallationWithinTheIdleTimeShowingTheScreen) {
  make_set("set", "ASK.COM");
  const std::string file =
      answers("APP=C:\\MINE\ncreate=yes\nscreen: Install directory? = C:\\GAMES{Enter}\n");
  std::string out, err;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(run("set", "--unattended --program-idle 3 --answers " + file, out, err), 2) << err;
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_LT(took, std::chrono::seconds(3 + 5));
  EXPECT_NE(out.find("    Line 2 : error of execute program <A:\\GO.BAT>\n"), std::string::npos) << out;
  EXPECT_EQ(err,
            "dosinst: A:\\GO.BAT waited 3 s for a key that no answer gives; it was ended. Its last screen:\n"
            "Install directory? C:\\GAMES\n"
            "Sound card (1-4)?\n");
  EXPECT_FALSE(fs::exists(dir_ / "set" / "c" / "ANSWERS.TXT"));
}

class InstallScreenTmux : public InstallScreen {
 protected:
  void SetUp() override {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    InstallScreen::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    fs::create_directories(dir_ / "tmp");
    socket_ = "dosinst-install-screen-" + std::to_string(getpid());
    ASSERT_EQ(tmux("new-session -d -x 100 -y 40 -s t sh"), 0);
  }
  void TearDown() override {
    if (!socket_.empty()) tmux("kill-server");
    InstallScreen::TearDown();
  }
  int tmux(const std::string& args) {
    return std::system(("TERM=xterm tmux -L " + socket_ + " " + args + " >/dev/null 2>&1").c_str());
  }
  void keys(const std::string& args) { ASSERT_EQ(tmux("send-keys -t t " + args), 0); }
  std::string screen(bool escapes = false) {
    return output_of("TERM=xterm tmux -L " + socket_ + " capture-pane -p" + (escapes ? " -e" : "") + " -t t");
  }
  bool wait_for(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (screen().find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  }
  // dosinst on `name`'s set in the terminal, without a display.
  // The terminal's modes are saved before and after, in `stty.before` and
  // `stty.after`.
  void start(const std::string& name, const std::string& options) {
    const std::string stty = "stty -g >" + (dir_ / "stty.").string();
    keys("-l 'clear; " + stty + "before; cd " + (dir_ / name / "c").string() +
         " && env -u DISPLAY -u WAYLAND_DISPLAY TMPDIR=" + (dir_ / "tmp").string() +
         " timeout -s TERM 90 " DOSINST_BINARY " --no-log " + options + " " + args(name) +
         "; echo EXIT=$?; " + stty + "after'");
    keys("Enter");
  }
  bool terminal_restored() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!fs::exists(dir_ / "stty.after") || read_all(dir_ / "stty.after").empty()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return read_all(dir_ / "stty.after") == read_all(dir_ / "stty.before");
  }
  // The installer's own questions, answered at the keyboard.
  void answer_the_installer() {
    ASSERT_TRUE(wait_for("Where? [C:\\APP]")) << screen();
    keys("-l 'C:\\MINE'");
    keys("Enter");
    ASSERT_TRUE(wait_for("create?")) << screen();
    keys("y");
  }

  std::string socket_;
};

TEST_F(InstallScreenTmux, TheMenuIsDrawnInTheTerminalAndTakesTheChoiceTyped) {
  make_set("set", "MENU.COM");
  start("set", "");
  answer_the_installer();
  ASSERT_TRUE(wait_for("Choose 1-3, Esc to leave:")) << screen();
  const std::string s = screen();
  EXPECT_NE(s.find("\xE2\x95\x94\xE2\x95\x90\xE2\x95\x90"), std::string::npos) << s;  // ╔══
  EXPECT_NE(s.find("\xE2\x95\x91  Sound card"), std::string::npos) << s;              // ║
  const std::string coloured = screen(true);
  EXPECT_NE(coloured.find("\x1b[93m"), std::string::npos) << "yellow title";
  EXPECT_NE(coloured.find("44m"), std::string::npos) << "blue background";
  keys("2");
  ASSERT_TRUE(wait_for("EXIT=0")) << screen();
  EXPECT_NE(screen().find("Instalation complete"), std::string::npos) << screen();
  EXPECT_EQ(read_all(dir_ / "set" / "c" / "CHOICE.TXT"), "choice=2\n");
  EXPECT_TRUE(terminal_restored());
}

TEST_F(InstallScreenTmux, ASignalWhileTheProgramIsShownEndsDosboxAndRestoresTheTerminal) {
  make_set("set", "MENU.COM");
  start("set", "");
  answer_the_installer();
  ASSERT_TRUE(wait_for("Choose 1-3, Esc to leave:")) << screen();
  // The binary's path as a pattern: a build folder such as build-g++ holds
  // characters that a regular expression reads as its own.
  std::string binary;
  for (const char c : std::string(DOSINST_BINARY)) {
    if (std::strchr(".+*?()[]{}|^$\\", c) != nullptr) binary += '\\';
    binary += c;
  }
  const std::string dosinst =
      output_of("pgrep -n -f '" + binary + " .*-d C:[=]" + (dir_ / "set" / "c").string() + " '");
  ASSERT_FALSE(dosinst.empty());
  ASSERT_EQ(std::system(("kill -TERM " + dosinst).c_str()), 0);
  ASSERT_TRUE(wait_for("EXIT=143")) << screen();
  EXPECT_TRUE(terminal_restored());
  EXPECT_EQ(output_of("pgrep -f '" + (dir_ / "tm[p]").string() + "/dosinst-dosbox' | wc -l"), "0\n")
      << "DOSBox is gone";
  EXPECT_TRUE(fs::is_empty(dir_ / "tmp")) << "its private directory removed";
  EXPECT_FALSE(fs::exists(dir_ / "set" / "c" / "CHOICE.TXT"));
}

TEST_F(InstallScreenTmux, AnswersSavedAtTheKeyboardReplayTheInstallation) {
  make_set("typed", "ASK.COM");
  const std::string saved = (dir_ / "saved.txt").string();
  start("typed", "--save-answers " + saved);
  answer_the_installer();
  ASSERT_TRUE(wait_for("Install directory?")) << screen();
  keys("-l 'C:\\APPS'");
  keys("Enter");
  ASSERT_TRUE(wait_for("Sound card (1-4)?")) << screen();
  keys("3");
  keys("Enter");
  ASSERT_TRUE(wait_for("EXIT=0")) << screen();
  EXPECT_EQ(read_all(saved),
            "# dosinst answers\nAPP=C:\\MINE\ncreate=yes\n"
            "screen: Install directory? = C:\\APPS{Enter}\nscreen: Sound card (1-4)? = 3{Enter}\n");

  make_set("replayed", "ASK.COM");
  std::string out, err;
  ASSERT_EQ(run("replayed", "--unattended --program-idle 10 --answers " + saved, out, err), 0) << err;
  EXPECT_EQ(out, COMPLETE_OUTPUT);
  EXPECT_EQ(err, "");
  for (const char* file : {"ANSWERS.TXT", "MINE"})
    EXPECT_EQ(fs::exists(dir_ / "replayed" / "c" / file), fs::exists(dir_ / "typed" / "c" / file)) << file;
  EXPECT_EQ(read_all(dir_ / "replayed" / "c" / "ANSWERS.TXT"), "dir=C:\\APPS\ncard=3\n");
  EXPECT_EQ(read_all(dir_ / "replayed" / "c" / "ANSWERS.TXT"),
            read_all(dir_ / "typed" / "c" / "ANSWERS.TXT"));
}

}  // namespace
