// The binary on a pseudo-terminal: keys are read without echo in
// non-canonical mode, and the terminal's mode is put back on every way out.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class Terminal {
 public:
  // Starts the binary in `dir` on a new pseudo-terminal.
  // With `nonblocking`, the terminal is left non-blocking, as another
  // program may leave it.
  Terminal(const fs::path& dir, std::vector<std::string> args, bool nonblocking = false) {
    int slave = -1;
    if (openpty(&master_, &slave, nullptr, nullptr, nullptr) != 0) return;
    tcgetattr(slave, &initial_);
    if (nonblocking) fcntl(slave, F_SETFL, fcntl(slave, F_GETFL) | O_NONBLOCK);
    pid_ = fork();
    if (pid_ == 0) {
      close(master_);
      if (login_tty(slave) != 0) _exit(120);
      if (chdir(dir.c_str()) != 0) _exit(121);
      std::vector<char*> argv{const_cast<char*>(DOSINST_BINARY)};
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(122);
    }
    close(slave);
  }
  ~Terminal() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  bool valid() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // Reads the screen until `text` has appeared; false after `seconds`.
  bool wait_for(const std::string& text, int seconds = 5) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (screen_.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      pump(50);
    }
    return true;
  }
  void type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  termios mode() {
    termios t{};
    tcgetattr(master_, &t);
    return t;
  }
  // Waits until the program reads a key: the terminal is then in
  // non-canonical mode without echo.
  bool wait_for_key_read() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while ((mode().c_lflag & (ICANON | ECHO)) != 0) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      pump(10);
    }
    return true;
  }
  // Waits for the end of the program: its exit status, or 128 + signal.
  int wait_exit() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) return -1;
      pump(20);
    }
    exited_ = true;
    // What the program wrote just before it ended may still be in the
    // terminal's buffer.
    while (pump(50)) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  const std::string& screen() const { return screen_; }
  const termios& initial() const { return initial_; }

 private:
  // Reads what the terminal has within `ms` milliseconds; false when it had nothing.
  bool pump(int ms) {
    pollfd pfd{master_, POLLIN, 0};
    if (poll(&pfd, 1, ms) > 0) {
      char buf[4096];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n > 0) {
        screen_.append(buf, static_cast<std::size_t>(n));
        return true;
      }
    }
    return false;
  }
  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  termios initial_{};
  std::string screen_;
};

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/dosinst-pty-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
  }
  void TearDown() override { fs::remove_all(dir_); }
  void script(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }
  fs::path dir_;
};

void expect_same_mode(const termios& before, const termios& after) {
  EXPECT_EQ(before.c_lflag, after.c_lflag);
  EXPECT_EQ(before.c_iflag, after.c_iflag);
  EXPECT_EQ(before.c_oflag, after.c_oflag);
  EXPECT_EQ(before.c_cc[VMIN], after.c_cc[VMIN]);
  EXPECT_EQ(before.c_cc[VTIME], after.c_cc[VTIME]);
}

TEST_F(TerminalTest, CtrlCAtAKeyPromptRestoresTheTerminal) {
  script("install.txt", "");
  Terminal term(dir_, {"--video", "none"});
  ASSERT_TRUE(term.valid());
  ASSERT_TRUE(term.wait_for("(Y/N) >")) << term.screen();
  EXPECT_TRUE(term.wait_for_key_read()) << "a key is read without echo, in non-canonical mode";
  term.type("\x03");
  EXPECT_EQ(term.wait_exit(), 128 + SIGINT);
  expect_same_mode(term.initial(), term.mode());
}

TEST_F(TerminalTest, KeysAreNotEchoedAndTheModeComesBack) {
  script("install.txt", "");
  Terminal term(dir_, {"--video", "none"});
  ASSERT_TRUE(term.valid());
  ASSERT_TRUE(term.wait_for("(Y/N) >"));
  ASSERT_TRUE(term.wait_for_key_read());
  term.type("x");
  // Keys typed ahead are dropped before each key is read, so a "y" typed
  // before the program has taken the "x" is lost: type it again until the
  // menu shows.
  bool menu = false;
  for (int i = 0; i < 20 && !menu; ++i) {
    usleep(200 * 1000);
    term.type("y");
    menu = term.wait_for("Make your choice (0 - c) :", 1);
  }
  ASSERT_TRUE(menu) << term.screen();
  // A "c" typed before the menu reads its key would be echoed by the
  // terminal and then dropped as typed ahead.
  ASSERT_TRUE(term.wait_for_key_read());
  term.type("c");
  EXPECT_EQ(term.wait_exit(), 1);
  EXPECT_NE(term.screen().find("(Y/N) >\r\n\r\n  Monitor: undefined"), std::string::npos)
      << "neither the ignored key nor the answer is echoed:\n"
      << term.screen();
  // A late "y" may have reached the menu, which rings the bell for it.
  const std::string& screen = term.screen();
  std::size_t at = screen.find("(0 - c) :");
  ASSERT_NE(at, std::string::npos);
  at += 9;
  while (at < screen.size() && screen[at] == '\a') ++at;
  EXPECT_EQ(screen.substr(at, 1), "C") << "the menu echoes its one key";
  expect_same_mode(term.initial(), term.mode());
}

TEST_F(TerminalTest, ArrowKeyIsNotEscButLoneEscIs) {
  script("install.txt", "CONTINUE OTHER next.txt\n");
  Terminal term(dir_, {});
  ASSERT_TRUE(term.valid());
  // The prompt is on the screen before the keys typed ahead are dropped, so
  // each key waits until the program reads.
  ASSERT_TRUE(term.wait_for("(Esc - exit)"));
  ASSERT_TRUE(term.wait_for_key_read());
  term.type("\x1b[A");
  ASSERT_TRUE(term.wait_for("You have inserted floppy disk ''")) << "the arrow key goes on like any key";
  ASSERT_TRUE(term.wait_for_key_read());
  term.type("\x1b");
  EXPECT_EQ(term.wait_exit(), 1);
  expect_same_mode(term.initial(), term.mode());
}

TEST_F(TerminalTest, AnAnswerIsEditedWithSignalsOnAndTheModeComesBack) {
  script("install.txt", "SET 0 APP R:\\NONE Where? [%s] \n");
  Terminal term(dir_, {});
  ASSERT_TRUE(term.valid());
  ASSERT_TRUE(term.wait_for("Where? [R:\\NONE] "));
  ASSERT_TRUE(term.wait_for_key_read()) << "the editor echoes, not the terminal";
  EXPECT_NE(term.mode().c_lflag & ISIG, 0u) << "Ctrl-C stays a signal";
  term.type("S:\\X\x1b[D\x1b[DY\r");
  ASSERT_TRUE(term.wait_for("Invalid path <S:Y\\X>")) << term.screen();
  ASSERT_TRUE(term.wait_for_key_read());
  term.type("\x03");
  EXPECT_EQ(term.wait_exit(), 128 + SIGINT);
  expect_same_mode(term.initial(), term.mode());
}

TEST_F(TerminalTest, ANonBlockingTerminalIsWaitedOn) {
  // A read that finds no key yet is not the end of input, for a key ...
  script("install.txt", "SET 0 APP R:\\NONE Where? [%s] \n");
  {
    Terminal term(dir_, {"--video", "none"}, true);
    ASSERT_TRUE(term.valid());
    ASSERT_TRUE(term.wait_for("(Y/N) >"));
    ASSERT_TRUE(term.wait_for_key_read());
    usleep(100 * 1000);
    term.type("y");
    EXPECT_TRUE(term.wait_for("Make your choice (0 - c) :")) << term.screen();
    ASSERT_TRUE(term.wait_for_key_read());
    term.type("c");
    EXPECT_EQ(term.wait_exit(), 1) << term.screen();
  }
  // ... and for an answer.
  Terminal term(dir_, {}, true);
  ASSERT_TRUE(term.valid());
  ASSERT_TRUE(term.wait_for("Where? [R:\\NONE] "));
  ASSERT_TRUE(term.wait_for_key_read());
  usleep(100 * 1000);
  term.type("S:\\X\r");
  EXPECT_TRUE(term.wait_for("Invalid path <S:\\X>")) << term.screen();
  // Keys typed before the question is asked again are dropped.
  ASSERT_TRUE(term.wait_for_key_read());
  term.type("\x03");
  EXPECT_EQ(term.wait_exit(), 128 + SIGINT) << term.screen();
}

TEST_F(TerminalTest, TheCopyLineStandsOnTheScreenWhileItsCopyRuns) {
  // The copy is caught at its first read of the source and held there: the
  // line that announces it must already be on the screen.
  fs::create_directories(dir_ / "c" / "APP");
  fs::create_directories(dir_ / "disk");
  script("disk/install.txt", "DIR 0 APP\nCOPY DISK1 BIG.DAT\n");
  const fs::path source = dir_ / "disk" / "BIG.DAT";
  { std::ofstream(source) << "x"; }
  fs::resize_file(source, 64 << 20);
  const int watch = inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, source.c_str(), IN_ACCESS), 0);
  Terminal term(dir_, {"-d", "C:=" + (dir_ / "c").string(), "-k", "DISK1=" + (dir_ / "disk").string(),
                       "--env", "APP=C:\\APP"});
  ASSERT_TRUE(term.valid());
  pollfd pfd{watch, POLLIN, 0};
  ASSERT_EQ(poll(&pfd, 1, 5000), 1) << "the source is read";
  kill(term.pid(), SIGSTOP);
  close(watch);
  const bool shown = term.wait_for("Copy BIG.DAT -> C:\\APP\\BIG.DAT ... ", 2);
  const bool done = term.screen().find("complete") != std::string::npos;
  kill(term.pid(), SIGCONT);
  EXPECT_TRUE(shown) << term.screen();
  EXPECT_FALSE(done) << "the copy was caught while it ran";
  EXPECT_TRUE(term.wait_for("Instalation complete")) << term.screen();
  EXPECT_EQ(term.wait_exit(), 0);
  EXPECT_EQ(fs::file_size(dir_ / "c" / "APP" / "BIG.DAT"), std::uintmax_t{64} << 20);
}

}  // namespace
