// A DOS program's screen linked to the terminal, end to end: the test tool
// dosbox_screen starts a headless DOSBox with the resident program and a
// DOS program compiled by bcc, answers it from the screen, or shows it in
// tmux, where the test types at it.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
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

// Runs real DOS programs through the screen tool and checks the result files they write, the
// tool's messages and the picture in the terminal. The base fixture gives each test a private
// directory with the programs copied into two folders. Its run() starts the tool off a terminal
// and waits for its end. The tmux fixture instead types the command into a pane, after which a
// test alternates between wait_for(), which polls the pane for a prompt, and keys(), which types
// the reply; a key should be sent only once its prompt is shown.
class ScreenFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping returns from SetUp() with dir_ still empty, which tells TearDown() that there is
    // nothing to remove.
    if (std::system("command -v dosbox >/dev/null 2>&1") != 0) GTEST_SKIP() << "DOSBox is not installed";
    for (const char* program : {"MENU.COM", "ASK.COM", "MODES.COM", "KEYS.COM"})
      if (!fs::exists(fs::path(DOSINST_DOS_PROGRAMS_DIR) / program))
        GTEST_SKIP() << program << " was not built (bcc)";
    char templ[] = "/tmp/dosinst-screen-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
    fs::create_directories(dir_ / "c");
    fs::create_directories(dir_ / "again");
    // Two equal folders, so that a replay starts in one that holds no result file from the run
    // before it.
    for (const char* program : {"MENU.COM", "ASK.COM", "MODES.COM", "KEYS.COM"}) {
      fs::copy_file(fs::path(DOSINST_DOS_PROGRAMS_DIR) / program, dir_ / "c" / program);
      fs::copy_file(fs::path(DOSINST_DOS_PROGRAMS_DIR) / program, dir_ / "again" / program);
    }
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // The tool, ended by `timeout` should it hang; its exit status, standard
  // error in `err`.
  int run(const std::string& args, std::string& err) {
    // With input from /dev/null and both outputs redirected, the tool has no terminal on its
    // standard streams. Should it hang, timeout ends it and returns 124, which no test expects.
    const std::string command = "timeout -s TERM 60 " DOSINST_SCREEN_TOOL " " + args + " </dev/null 2>" +
                                (dir_ / "stderr").string() + " >/dev/null";
    const int status = std::system(command.c_str());
    err = read_all(dir_ / "stderr");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void answers(const std::string& text) { std::ofstream(dir_ / "answers.txt") << text; }

  fs::path dir_;
};

using DosboxScreen = ScreenFixture;

TEST_F(DosboxScreen, TwoQuestionsAreAnsweredFromTheScreenOnEachMachine) {
  // A long answer too: more keys than the BIOS keyboard buffer holds.
  const std::string dir = "C:\\GAMES\\SOUND\\DRIVERS\\SETUP\\A_LONG_NAME\\ANOTHER\\LAST";
  // The path has 53 characters, 54 keys with Enter, while the BIOS buffer holds 15, so the keys
  // have to be fed as the program reads them. The SOUND line is no screen line and must not
  // disturb the others.
  answers("SOUND=2\nscreen: Install directory? = " + dir + "{Enter}\nscreen: Sound card (1-4)? = 2{Enter}\n");
  // Hercules has its text at B000h, CGA no row count in the BIOS data.
  for (const char* machine : {"svga_s3", "hercules", "cga"}) {
    // Each machine writes the same text, so a file left by the one before would hide a failure.
    fs::remove(dir_ / "c" / "ANSWERS.TXT");
    std::string err;
    ASSERT_EQ(run(std::string("--machine ") + machine + " --answers " + (dir_ / "answers.txt").string() +
                      " --unattended --idle 10 " + (dir_ / "c").string() + " ASK.COM",
                  err),
              0)
        << machine << ": " << err;
    EXPECT_EQ(read_all(dir_ / "c" / "ANSWERS.TXT"), "dir=" + dir + "\ncard=2\n") << machine;
  }
}

TEST_F(DosboxScreen, AMissingAnswerStopsWithinTheIdleTimeShowingTheScreen) {
  // The second question, for the sound card, is left without an answer on purpose.
  answers("screen: Install directory? = C:\\GAMES{Enter}\n");
  std::string err;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(run("--answers " + (dir_ / "answers.txt").string() + " --unattended --idle 2 " +
                    (dir_ / "c").string() + " ASK.COM",
                err),
            2)
      << err;
  // 2 seconds of idle time, plus 5 for DOSBox to start, reach the question and be shut down.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2 + 5));
  // The screen in the message includes the first answer as the program echoed it, which shows that
  // the run stopped at the second question and not earlier.
  EXPECT_NE(err.find("Install directory? C:\\GAMES\nSound card (1-4)?"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(dir_ / "c" / "ANSWERS.TXT"));
}

TEST_F(DosboxScreen, AMenuKeyFromTheAnswers) {
  // Part of the prompt is enough: the menu shows "Choose 1-3, Esc to leave:". No {Enter} follows,
  // since the menu acts on a single key.
  answers("screen: Choose 1-3 = 3\n");
  std::string err;
  ASSERT_EQ(run("--answers " + (dir_ / "answers.txt").string() + " --unattended --idle 10 " +
                    (dir_ / "c").string() + " MENU.COM",
                err),
            0)
      << err;
  EXPECT_EQ(read_all(dir_ / "c" / "CHOICE.TXT"), "choice=3\n");
}

class ScreenTmux : public ScreenFixture {
 protected:
  void SetUp() override {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    ScreenFixture::SetUp();
    // A skip or a failed assertion in the base SetUp() returns only from that function, so it has
    // to be checked here before going on.
    if (IsSkipped() || HasFatalFailure()) return;
    // A socket named after the process keeps this tmux server apart from the user's own and from
    // other test processes. It is set before the session starts, so TearDown() also cleans up when
    // that start fails.
    socket_ = "dosinst-screen-" + std::to_string(getpid());
    // Larger than the biggest text screen tested, 50 rows, so that none of it is cut off.
    ASSERT_EQ(tmux("new-session -d -x 100 -y 60 -s t sh"), 0);
  }
  void TearDown() override {
    if (!socket_.empty()) tmux("kill-server");
    ScreenFixture::TearDown();
  }
  int tmux(const std::string& args) {
    return std::system(("TERM=xterm tmux -L " + socket_ + " " + args + " >/dev/null 2>&1").c_str());
  }
  // The arguments are tmux's: plain words are key names such as Enter or C-c, while -l types the
  // text literally.
  void keys(const std::string& args) { ASSERT_EQ(tmux("send-keys -t t " + args), 0); }
  // The terminal's line `number` (from 1).
  std::string line(int number) {
    std::istringstream in(screen());
    std::string text;
    for (int i = 0; i < number && std::getline(in, text); ++i) {
    }
    return text;
  }
  std::string screen(bool escapes = false) {
    // -e keeps the colour sequences; searches for text go without it, as a sequence in the middle
    // of a phrase would break the match.
    return output_of("TERM=xterm tmux -L " + socket_ + " capture-pane -p" + (escapes ? " -e" : "") + " -t t");
  }
  bool wait_for(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Looks at the whole pane, so text still visible from an earlier step matches at once.
    while (screen().find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  }
  void start(const std::string& args) {
    // The single quotes pass $? on to the shell in the pane. The echoed command line therefore
    // shows "EXIT=$?", and a wait for "EXIT=0" can match only the real result. For the same reason
    // args must hold no single quote.
    keys("-l 'clear; timeout -s TERM 60 " DOSINST_SCREEN_TOOL " " + args + "; echo EXIT=$?'");
    keys("Enter");
  }

  std::string socket_;
};

TEST_F(ScreenTmux, TheMenuIsDrawnInColoursWithBoxLinesAndTakesAKey) {
  start((dir_ / "c").string() + " MENU.COM");
  ASSERT_TRUE(wait_for("Choose 1-3, Esc to leave:")) << screen();
  const std::string s = screen();
  EXPECT_NE(s.find("\xE2\x95\x94\xE2\x95\x90\xE2\x95\x90"), std::string::npos) << s;  // ╔══
  EXPECT_NE(s.find("\xE2\x95\x91  Sound card"), std::string::npos) << s;              // ║
  const std::string coloured = screen(true);
  EXPECT_NE(coloured.find("\x1b[93m"), std::string::npos) << "yellow title";
  // Matched without the start of the sequence, as the background may be set together with other
  // attributes.
  EXPECT_NE(coloured.find("44m"), std::string::npos) << "blue background";
  keys("2");
  ASSERT_TRUE(wait_for("EXIT=0")) << screen();
  EXPECT_EQ(read_all(dir_ / "c" / "CHOICE.TXT"), "choice=2\n");
}

TEST_F(ScreenTmux, AnswersTypedAtTheKeyboardAreSavedAndReplay) {
  const std::string saved = (dir_ / "saved.txt").string();
  start("--save-answers " + saved + " " + (dir_ / "c").string() + " ASK.COM");
  ASSERT_TRUE(wait_for("Install directory?")) << screen();
  keys("-l 'C:\\APPS'");
  keys("Enter");
  ASSERT_TRUE(wait_for("Sound card (1-4)?")) << screen();
  keys("3");
  keys("Enter");
  ASSERT_TRUE(wait_for("EXIT=0")) << screen();
  EXPECT_EQ(read_all(dir_ / "c" / "ANSWERS.TXT"), "dir=C:\\APPS\ncard=3\n");
  // Exact text: one line for each question, with the prompt as the screen showed it and the typed
  // keys, Enter included.
  EXPECT_EQ(read_all(saved),
            "screen: Install directory? = C:\\APPS{Enter}\nscreen: Sound card (1-4)? = 3{Enter}\n");

  std::string err;
  ASSERT_EQ(
      run("--answers " + saved + " --unattended --idle 10 " + (dir_ / "again").string() + " ASK.COM", err), 0)
      << err;
  EXPECT_EQ(read_all(dir_ / "again" / "ANSWERS.TXT"), read_all(dir_ / "c" / "ANSWERS.TXT"));
}

TEST_F(ScreenTmux, TerminalKeysReachTheProgramAsTheBiosHasThem) {
  start((dir_ / "c").string() + " KEYS.COM");
  ASSERT_TRUE(wait_for("keys?")) << screen();
  // C-c is among them to show that it arrives as a key and does not interrupt the tool.
  for (const char* key : {"a", "Z", "5", "F1", "F10", "Up", "Left", "C-Right", "Home", "PageDown", "DC",
                          "M-x", "M-1", "C-c", "Tab", "BSpace", "Space", "Enter", "Escape"})
    keys(key);
  ASSERT_TRUE(wait_for("EXIT=0")) << screen();
  // One word for each of the 19 keys, in the order sent: scan code in the high byte, character in
  // the low one. "a" gives 1E61, that is scan code 1E and 61h; F1 has no character and gives 3B00.
  EXPECT_EQ(
      read_all(dir_ / "c" / "KEYS.TXT"),
      "1E61 2C5A 0635 3B00 4400 4800 4B00 7400 4700 5100 5300 2D00 7800 2E03 0F09 0E08 3920 1C0D 011B ");
}

TEST_F(ScreenTmux, TheScreenFollowsTheModes) {
  // Used without --unattended: the answers move the program on from mode to mode while its screen
  // is drawn in the terminal.
  answers("screen: forty columns? = x\nscreen: fifty rows? = y\nscreen: back to text? = z\n");
  start("--answers " + (dir_ / "answers.txt").string() + " " + (dir_ / "c").string() + " MODES.COM");
  ASSERT_TRUE(wait_for("forty columns?")) << screen();
  EXPECT_EQ(line(11), "     forty columns?");
  ASSERT_TRUE(wait_for("fifty rows?")) << screen();
  EXPECT_EQ(line(46), "fifty rows?");
  ASSERT_TRUE(wait_for("graphics mode: it can be seen only in a window")) << screen();
  ASSERT_TRUE(wait_for("EXIT=0")) << screen();
  EXPECT_EQ(line(1), "back to text?");  // INT 16h shows no key
  EXPECT_EQ(read_all(dir_ / "c" / "MODES.TXT"), "ok\r\n");
}

}  // namespace
