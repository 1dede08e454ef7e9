// dosinst in a real terminal: tmux runs a shell, the test types at it with
// send-keys and reads the screen with capture-pane.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/command_output.h"

namespace fs = std::filesystem;
using dosinst::testing::output_of;

namespace {

bool have_tmux() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

// Each test gets a folder and a tmux server of its own. A test writes install.txt with script(),
// has start() type the run into the shell, then alternates wait_for() with keys(). The waits
// matter: a key sent before the program reads could be lost or echoed by the terminal.
class TmuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed (Debian package tmux)";
    char templ[] = "/tmp/dosinst-tmux-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
    // The process id separates test processes that run at the same time, and the counter separates
    // the tests of one process: process 4711 uses dosinst-test-4711-0, then dosinst-test-4711-1.
    // The counter is static because every test has a new fixture object.
    socket_ = "dosinst-test-" + std::to_string(getpid()) + "-" + std::to_string(counter_++);
    fs::create_directories(dir_ / "disk");
    fs::create_directories(dir_ / "c");
    ASSERT_EQ(tmux("new-session -d -x 200 -y 50 -s t sh"), 0);
    // A plain prompt keeps the screen easy to read.
    type_line("PS1='$ '; clear");
  }
  void TearDown() override {
    // TearDown also runs after a skipped or failed SetUp, so both members may still be empty. The
    // server goes first, which ends the shell working in the folder before the folder is removed.
    if (!socket_.empty()) tmux("kill-server");
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  int tmux(const std::string& args) {
    return std::system(("TERM=xterm tmux -L " + socket_ + " " + args + " >/dev/null 2>&1").c_str());
  }
  // A failed assertion here returns from this helper only; the calling test runs on to its next
  // check.
  void keys(const std::string& args) { ASSERT_EQ(tmux("send-keys -t t " + args), 0); }
  void type_line(const std::string& text) {
    // With -l the text is typed character by character. Enter needs a call of its own, because
    // under -l it would be typed as a word.
    keys("-l '" + text + "'");
    keys("Enter");
  }
  // The screen, row by row, or with the rows that wrapped joined to the lines they continue.
  std::string screen(bool joined = false) {
    // Without -J, capture-pane drops the blanks at the end of a row, so expected rows end at
    // "[R:\NONE]" although the prompt has a space after it. With -J those blanks are kept.
    return output_of("TERM=xterm tmux -L " + socket_ + " capture-pane -p" + (joined ? " -J" : "") + " -t t");
  }
  // Waits until `text` is on the screen, in a line that may have wrapped.
  bool wait_for(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Text that is already on the screen satisfies this at once. To wait for a question that is
    // asked again, use wait_for_count().
    while (screen(true).find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  }
  // Waits until `text` is on the screen `count` times.
  bool wait_for_count(const std::string& text, int count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      const std::string s = screen();
      int seen = 0;
      // The rows are not joined here, so an occurrence that wraps is not counted.
      for (std::size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + 1)) ++seen;
      if (seen >= count) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  // The last line of the screen that starts with `start`, as the screen shows it.
  std::string line_starting(const std::string& start) {
    const std::string s = screen();
    std::string found;
    for (std::size_t at = 0; at < s.size();) {
      std::size_t end = s.find('\n', at);
      if (end == std::string::npos) end = s.size();
      // Later matches overwrite earlier ones, so the last one wins; without a match the result is
      // empty. Of a line that wrapped, only the first row comes back.
      if (s.compare(at, start.size(), start) == 0) found = s.substr(at, end - at);
      at = end + 1;
    }
    return found;
  }
  int cursor_column() {
    // tmux counts columns from 0, so the value equals the number of cells to the left of the
    // cursor.
    return std::atoi(output_of("TERM=xterm tmux -L " + socket_ + " display -p -t t '#{cursor_x}'").c_str());
  }
  void script(const std::string& text) { std::ofstream(dir_ / "disk" / "install.txt") << text; }
  // Runs dosinst from a small script that reports its exit status; the
  // script's own trap keeps Ctrl-C from ending it before it has reported.
  void start(const std::string& args) {
    // The trap runs a command instead of ignoring the signal: an ignored signal would stay ignored
    // in dosinst, while a trapped one is back at its default there. Ctrl-C thus ends dosinst, and
    // the shell goes on to print EXIT=130, which is 128 + SIGINT (2).
    std::ofstream(dir_ / "run.sh") << "trap true INT\ncd " << dir_.string()
                                   << "\n" DOSINST_BINARY " -d C:=c -k DISK1=disk " << args
                                   << "\necho EXIT=$?\n";
    type_line("sh " + (dir_ / "run.sh").string());
  }
  // After the program: the terminal must be in its normal mode again.
  void expect_sane_terminal() {
    // stty's words are put one to a line, filtered and joined again, so that a normal terminal
    // gives "icanon echo STTY". The commands sit in a file so that the typed line does not contain
    // the STTY that is waited for.
    std::ofstream(dir_ / "stty.sh")
        << "stty -a | tr ' ;' '\\n\\n' | grep -E '^-?(icanon|echo)$' | tr '\\n' ' '; echo STTY\n";
    type_line("sh " + (dir_ / "stty.sh").string());
    ASSERT_TRUE(wait_for("STTY")) << screen();
    const std::string s = screen(true);
    EXPECT_NE(s.find("icanon echo STTY"), std::string::npos) << s;
  }

  fs::path dir_;
  std::string socket_;
  static inline int counter_ = 0;
};

TEST_F(TmuxTest, AnswersAreEchoedKeysAreNotAndEscEnds) {
  script("SET 0 APP C:\\APP Install into [%s]: \nCONTINUE DISK9 next.txt\n");
  start("");
  ASSERT_TRUE(wait_for("Install into [C:\\APP]:")) << screen();
  type_line("c:\\app");
  ASSERT_TRUE(wait_for("create? (Y/N)  >")) << screen();
  // "q" answers neither yes nor no; the check for "> Y" below shows that it left no trace on the
  // screen.
  keys("q");
  keys("y");
  ASSERT_TRUE(wait_for("Insert floppy disk \"DISK9\" and press Enter (Esc - exit)")) << screen();
  EXPECT_NE(screen().find("Install into [C:\\APP]: c:\\app"), std::string::npos)
      << "a typed answer is echoed";
  EXPECT_NE(screen().find("(Y/N)  > Y"), std::string::npos)
      << "the create question shows its own answer only";
  keys("x");
  ASSERT_TRUE(wait_for("You have inserted floppy disk 'DISK1'")) << screen();
  keys("Escape");
  ASSERT_TRUE(wait_for("EXIT=1")) << screen();
  EXPECT_EQ(screen().find("(Esc - exit)x"), std::string::npos) << "keys are not echoed";
  EXPECT_TRUE(fs::is_directory(dir_ / "c" / "app"));
  expect_sane_terminal();
}

TEST_F(TmuxTest, ArrowKeyAtTheDiskPromptDoesNotEndTheProgram) {
  script("CONTINUE DISK9 next.txt\n");
  start("");
  ASSERT_TRUE(wait_for("(Esc - exit)")) << screen();
  // The terminal sends an arrow key as several bytes, the first of them the Esc byte, so the
  // program has to tell it from Esc pressed alone.
  keys("Up");
  ASSERT_TRUE(wait_for("You have inserted floppy disk 'DISK1'")) << screen();
  EXPECT_EQ(screen().find("EXIT="), std::string::npos);
  keys("Escape");
  ASSERT_TRUE(wait_for("EXIT=1")) << screen();
  expect_sane_terminal();
}

// R: is no drive, so every answer comes back in the message that refuses it.
constexpr const char* PATH_QUESTION = "SET 0 APP R:\\NONE Where? [%s] \n";

TEST_F(TmuxTest, EditingKeysChangeTheAnswerWhereTheCursorIs) {
  script(PATH_QUESTION);
  start("");
  ASSERT_TRUE(wait_for("Where? [R:\\NONE]")) << screen();
  // The answer goes from R:\BD to R:\BCD (C goes in before the D), :\BCD, S:\BCD and S:\BC. Two
  // steps left and one right put the cursor before the C; Up, Down and F1 change nothing, and X
  // gives S:\BXC.
  keys("-l 'R:\\BD'");
  keys("Left");
  keys("-l C");
  keys("Home");
  keys("DC");
  keys("-l S");
  keys("End");
  keys("BSpace");
  keys("Left");
  keys("Left");
  keys("Right");
  keys("Up");
  keys("Down");
  keys("F1");
  keys("-l X");
  ASSERT_TRUE(wait_for("S:\\BXC")) << screen();
  EXPECT_EQ(line_starting("Where?"), "Where? [R:\\NONE] S:\\BXC") << screen();
  // The prompt with its last space takes 17 columns, and S:\BX takes 5 more.
  EXPECT_EQ(cursor_column(), 22) << "the cursor stands before the C";
  keys("Enter");
  ASSERT_TRUE(wait_for_count("Where? [R:\\NONE]", 2)) << screen();
  EXPECT_NE(screen().find("Where? [R:\\NONE] S:\\BXC\n\n    Invalid path <S:\\BXC>\n"), std::string::npos)
      << screen();
  keys("C-c");
  ASSERT_TRUE(wait_for("EXIT=130")) << screen();
  expect_sane_terminal();
}

TEST_F(TmuxTest, AnAnswerLongerThanTheRowIsEditedAcrossTheRows) {
  // 24 columns less the 17 of the prompt leave 7 for the answer, so its 17 characters run on into
  // a second row.
  ASSERT_EQ(tmux("resize-window -t t -x 24 -y 30"), 0);
  script(PATH_QUESTION);
  start("");
  ASSERT_TRUE(wait_for("Where? [R:\\NONE]")) << screen();
  // Seven columns are left on the prompt's row.
  keys("-l 'S:\\ABCDEFGHIJKLMN'");
  keys("Home");
  // Seven steps pass S:\ABCD. Backspace then removes the D, and XY makes it S:\ABCXYEFGHIJKLMN.
  for (int i = 0; i < 7; ++i) keys("Right");
  keys("BSpace");
  keys("-l XY");
  keys("End");
  // At the end of the answer Delete has nothing to remove. Three steps left reach the L, which the
  // second Delete takes out.
  keys("DC");
  for (int i = 0; i < 3; ++i) keys("Left");
  keys("DC");
  ASSERT_TRUE(wait_for("YEFGHIJKMN")) << screen();
  EXPECT_EQ(line_starting("Where?"), "Where? [R:\\NONE] S:\\ABCX") << screen();
  EXPECT_NE(screen().find("S:\\ABCX\nYEFGHIJKMN\n"), std::string::npos) << screen();
  // The first row holds S:\ABCX, so YEFGHIJK, 8 characters, stands before the M on the second.
  EXPECT_EQ(cursor_column(), 8) << "the cursor stands before the M";
  keys("Enter");
  ASSERT_TRUE(wait_for_count("Where? [R:\\NONE]", 2)) << screen();
  EXPECT_NE(screen(true).find("Invalid path <S:\\ABCXYEFGHIJKMN>"), std::string::npos) << screen(true);
  keys("C-c");
  ASSERT_TRUE(wait_for("EXIT=130")) << screen();
  expect_sane_terminal();
}

TEST_F(TmuxTest, CtrlUErasesTheAnswerAndCtrlDOnAnEmptyLineEndsTheInput) {
  script(PATH_QUESTION);
  start("");
  ASSERT_TRUE(wait_for("Where? [R:\\NONE]")) << screen();
  keys("-l JUNK");
  // The cursor now stands before the K. Had Ctrl-U erased only what is left of it, the line would
  // read S:\ZK.
  keys("Left");
  keys("C-d");
  keys("C-u");
  keys("-l 'S:\\Z'");
  ASSERT_TRUE(wait_for("S:\\Z")) << screen();
  EXPECT_EQ(line_starting("Where?"), "Where? [R:\\NONE] S:\\Z") << "Ctrl-D does nothing on a line with text";
  keys("Enter");
  ASSERT_TRUE(wait_for_count("Where? [R:\\NONE]", 2)) << screen();
  // The second question has no text yet, so here Ctrl-D ends the input. The expected screen shows
  // the default R:\NONE tried and refused once before the run stops with status 2.
  keys("C-d");
  ASSERT_TRUE(wait_for("EXIT=2")) << screen();
  EXPECT_NE(screen().find("Invalid path <S:\\Z>\n\n\nWhere? [R:\\NONE]\n    Invalid path <R:\\NONE>\n\n\n"
                          "    Line 1 : end of input\n"),
            std::string::npos)
      << screen();
  expect_sane_terminal();
}

TEST_F(TmuxTest, CtrlCAtAKeyPromptEndsTheProgram) {
  script("");
  start("--video none");
  ASSERT_TRUE(wait_for("This computer is IBM compatible? (Y/N) >")) << screen();
  keys("C-c");
  ASSERT_TRUE(wait_for("EXIT=130")) << screen();
  expect_sane_terminal();
}

// A copy of 200 MiB, held still for a moment once it has begun so that it
// runs longer than the half second after which its progress shows. `pipe`
// puts `| tee out.txt` after dosinst, so that its output is not a terminal;
// `image` puts the disk's files into a FAT16 disk image.
class ProgressTest : public TmuxTest {
 protected:
  static constexpr std::uintmax_t SIZE = 200u << 20;
  // Returns with dosinst stopped in the middle of the copy, so that a test can read the screen at
  // leisure. finish() has to follow, as it lets the process run on.
  void start_big_copy(bool pipe, bool image = false) {
    script("SET 0 APP C:\\APP Where? \nCOPY DISK1 BIG.DAT\n");
    std::ofstream(dir_ / "answers.txt") << "APP=\ncreate=yes\n";
    std::ofstream(dir_ / "disk" / "BIG.DAT").close();
    // Growing the empty file gives it its size without writing the data; it reads as zeros.
    fs::resize_file(dir_ / "disk" / "BIG.DAT", SIZE);
    std::string disk = "disk";
    if (image) {
      const std::string d = dir_.string();
      // mkfs.fat counts in blocks of 1024 bytes: 262144 of them make 256 MiB, room enough for the
      // 200 MiB file.
      ASSERT_EQ(std::system(("mkfs.fat -C -F 16 -n DISK1 " + d + "/disk.img 262144 >/dev/null && mcopy -i " +
                             d + "/disk.img " + d + "/disk/install.txt " + d + "/disk/BIG.DAT ::")
                                .c_str()),
                0);
      disk = "disk.img";
    }
    // exec keeps the process id that the inner shell wrote to the pid file, so the signals below
    // reach dosinst itself and not a shell or tee.
    std::ofstream(dir_ / "run.sh") << "cd " << dir_.string() << "\nsh -c 'echo $$ > pid; exec " DOSINST_BINARY
                                   << " -d C:=c -k DISK1=" << disk << " --answers answers.txt --unattended'"
                                   << (pipe ? " | tee out.txt" : "") << "\necho EXIT=$?\n";
    type_line("sh " + (dir_ / "run.sh").string());
    const fs::path copy = dir_ / "c" / "APP" / "BIG.DAT";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::error_code ec;
    // While the copy does not exist, file_size() sets ec and returns a huge value, not 0, so ec is
    // tested as well. It is tested last because the call before it sets it.
    while (!fs::exists(dir_ / "pid") || fs::file_size(copy, ec) == 0 || ec) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << screen();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    pid_ = std::atoi(output_of("cat " + (dir_ / "pid").string()).c_str());
    ASSERT_GT(pid_, 0);
    ASSERT_EQ(kill(pid_, SIGSTOP), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    // On again for a moment: the next read shows the progress.
    ASSERT_EQ(kill(pid_, SIGCONT), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Stopped again, the process leaves its percentage on the screen until finish().
    ASSERT_EQ(kill(pid_, SIGSTOP), 0);
    ASSERT_LT(fs::file_size(copy), SIZE) << "the copy ended too soon to be watched";
  }
  void finish() {
    ASSERT_EQ(kill(pid_, SIGCONT), 0);
    ASSERT_TRUE(wait_for("EXIT=0")) << screen();
    EXPECT_EQ(line_starting("Copy BIG.DAT"), "Copy BIG.DAT -> C:\\APP\\BIG.DAT ... complete");
    EXPECT_EQ(screen().find('%'), std::string::npos) << screen();
    EXPECT_EQ(fs::file_size(dir_ / "c" / "APP" / "BIG.DAT"), SIZE);
  }
  int pid_ = 0;
};

TEST_F(ProgressTest, ALongCopyShowsItsPercentageAndErasesItBeforeComplete) {
  start_big_copy(false);
  ASSERT_TRUE(wait_for("Copy BIG.DAT -> C:\\APP\\BIG.DAT ... ")) << screen();
  const std::string line = line_starting("Copy BIG.DAT");
  // The text up to and including the blank after the dots has 35 characters, so a line of more
  // than 36 has at least a digit and the % sign after it.
  EXPECT_TRUE(line.size() > 36 && line.back() == '%') << line;
  finish();
}

// The machine reports the copy's size whatever the drive: a copy out of a
// disk image shows it too.
TEST_F(ProgressTest, ACopyFromADiskImageShowsItToo) {
  if (std::system("command -v mkfs.fat >/dev/null 2>&1 && command -v mcopy >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "needs dosfstools and mtools";
  start_big_copy(false, true);
  ASSERT_TRUE(wait_for("Copy BIG.DAT -> C:\\APP\\BIG.DAT ... ")) << screen();
  const std::string line = line_starting("Copy BIG.DAT");
  EXPECT_TRUE(line.size() > 36 && line.back() == '%') << line;
  finish();
}

TEST_F(ProgressTest, OutputThatIsNotATerminalNeverShowsIt) {
  start_big_copy(true);
  finish();
  // The shell prints EXIT only after tee has ended, so the file is complete here. It keeps every
  // byte written, even a percentage that backspaces would have wiped from the screen.
  const std::string out = output_of("cat " + (dir_ / "out.txt").string());
  EXPECT_NE(out.find("Copy BIG.DAT -> C:\\APP\\BIG.DAT ... complete\n"), std::string::npos) << out;
  EXPECT_EQ(out.find_first_of("%\b"), std::string::npos) << out;
}

}  // namespace
