// The binary with unusual standard streams: closed descriptors, a
// non-blocking input, an output that cannot be written.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/case_files.h"

namespace fs = std::filesystem;

namespace {

using dosinst::testing::read_all;

// Reads `fd` until it ends or `seconds` pass.
std::string drain(int fd, int seconds = 10) {
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  char buf[4096];
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd pfd{fd, POLLIN, 0};
    if (poll(&pfd, 1, 100) <= 0) continue;
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  return text;
}

// Waits for the end of `pid`: its exit status, or 128 + signal; -1 after 10 s.
int wait_exit(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return -1;
    }
    usleep(10 * 1000);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A set of two disks whose script joins BIG.DAT from a part on each, so that
// the joined file is open while the disk prompt flushes the console.
class StreamsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/dosinst-streams-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
    fs::create_directories(dir_ / "c" / "APP");
    fs::create_directories(dir_ / "one");
    fs::create_directories(dir_ / "two");
    std::ofstream(dir_ / "one" / "install.txt") << "SET 0 APP C:\\APP Where? [%s] \n"
                                                   "XCOPY BIG.DAT\nDISK1 P1\nDISK2 P2\nEND\n";
    std::ofstream(dir_ / "one" / "P1") << "first part\n";
    std::ofstream(dir_ / "two" / "P2") << "second part\n";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Starts the binary on the two disks; `streams` sets up the child's
  // descriptors 0 to 2 before it starts, and runs in the child.
  pid_t start(const std::function<void()>& streams, std::vector<std::string> args = {}) {
    if (args.empty())
      args = {"-d", "C:=" + (dir_ / "c").string(),     "-k", "DISK1=" + (dir_ / "one").string(),
              "-k", "DISK2=" + (dir_ / "two").string()};
    const pid_t pid = fork();
    if (pid == 0) {
      signal(SIGPIPE, SIG_DFL);
      streams();
      if (chdir(dir_.c_str()) != 0) _exit(121);
      // No record in the user's state folder: the runs take the test's HOME.
      std::string no_log = "--no-log";
      std::vector<char*> argv{const_cast<char*>(DOSINST_BINARY), no_log.data()};
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(122);
    }
    return pid;
  }
  // Standard input from a file holding `text`.
  void input_file(const std::string& text) { std::ofstream(dir_ / "stdin") << text; }
  static void redirect(const fs::path& path, int fd, int flags) {
    const int opened = open(path.c_str(), flags);
    if (opened < 0 || dup2(opened, fd) < 0) _exit(123);
    close(opened);
  }
  std::string joined() { return read_all(dir_ / "c" / "APP" / "BIG.DAT"); }

  fs::path dir_;
};

const char* const JOINED = "first part\nsecond part\n";

TEST_F(StreamsTest, ClosedStreamsAreNotTakenByInstalledFiles) {
  // Before the fix, the joined file became descriptor 1 and the console text
  // up to the disk prompt ended up in it.
  input_file("\nx");
  for (const std::vector<int>& closed : {std::vector<int>{1}, {1, 2}, {2}}) {
    fs::remove(dir_ / "c" / "APP" / "BIG.DAT");
    const pid_t pid = start([&] {
      redirect(dir_ / "stdin", 0, O_RDONLY);
      redirect("/dev/null", 1, O_WRONLY);
      for (int fd : closed) close(fd);
    });
    EXPECT_EQ(wait_exit(pid), 0) << "closed: " << closed.size() << " descriptors from " << closed[0];
    EXPECT_EQ(joined(), JOINED) << "closed: " << closed.size() << " descriptors from " << closed[0];
  }
}

TEST_F(StreamsTest, NonBlockingInputWaitsForTheAnswers) {
  // The answer and the key are typed only once their questions show; a
  // non-blocking read finds nothing before, which is not the end of input.
  // A run that ended early must fail the test, not end it with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  ASSERT_EQ(fcntl(in[0], F_SETFL, fcntl(in[0], F_GETFL) | O_NONBLOCK), 0);
  const pid_t pid = start([&] {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[0]);
    close(in[1]);
    close(out[0]);
    close(out[1]);
  });
  close(in[0]);
  close(out[1]);
  std::string screen;
  auto wait_for = [&](const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    char buf[4096];
    while (screen.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd pfd{out[0], POLLIN, 0};
      if (poll(&pfd, 1, 100) <= 0) continue;
      const ssize_t n = read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      screen.append(buf, static_cast<std::size_t>(n));
    }
    return screen.find(text) != std::string::npos;
  };
  EXPECT_TRUE(wait_for("Where? [C:\\APP] ")) << screen;
  usleep(100 * 1000);  // the program is at its read when the answer comes, most likely
  EXPECT_EQ(write(in[1], "\n", 1), 1);
  EXPECT_TRUE(wait_for("(Esc - exit)")) << screen;
  usleep(100 * 1000);
  EXPECT_EQ(write(in[1], "x", 1), 1);
  EXPECT_TRUE(wait_for("Instalation complete")) << screen;
  close(in[1]);
  close(out[0]);
  EXPECT_EQ(wait_exit(pid), 0);
  EXPECT_EQ(joined(), JOINED);
}

TEST_F(StreamsTest, AnOutputErrorIsReportedOnceAndFailsTheRun) {
  struct Row {
    const char* what;
    const char* input;
    bool broken_pipe;  // a pipe whose reader has gone, else /dev/full
    int status;
    const char* error;
  } rows[] = {
      {"/dev/full, complete", "\nx", false, 2,
       "dosinst: cannot write standard output: No space left on device\n"},
      {"/dev/full, Esc at the prompt", "\n\x1b", false, 1,
       "dosinst: cannot write standard output: No space left on device\n"},
      {"broken pipe, complete", "\nx", true, 2, "dosinst: cannot write standard output: Broken pipe\n"},
  };
  for (const auto& r : rows) {
    input_file(r.input);
    fs::remove(dir_ / "c" / "APP" / "BIG.DAT");
    int err[2], out[2];
    ASSERT_EQ(pipe(err), 0);
    ASSERT_EQ(pipe(out), 0);
    close(out[0]);
    const pid_t pid = start([&] {
      redirect(dir_ / "stdin", 0, O_RDONLY);
      if (r.broken_pipe) {
        dup2(out[1], 1);
      } else {
        redirect("/dev/full", 1, O_WRONLY);
      }
      dup2(err[1], 2);
      close(err[0]);
      close(err[1]);
      close(out[1]);
    });
    close(err[1]);
    close(out[1]);
    const std::string error = drain(err[0]);
    close(err[0]);
    EXPECT_EQ(wait_exit(pid), r.status) << r.what;
    EXPECT_EQ(error, r.error) << r.what;
    if (r.status == 2) {
      EXPECT_EQ(joined(), JOINED) << r.what << ": the run goes on";
    }
  }
}

TEST_F(StreamsTest, TheVersionOnAFullDiskFails) {
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  const pid_t pid = start(
      [&] {
        redirect("/dev/full", 1, O_WRONLY);
        dup2(err[1], 2);
        close(err[0]);
        close(err[1]);
      },
      {"--version"});
  close(err[1]);
  const std::string error = drain(err[0]);
  close(err[0]);
  EXPECT_EQ(wait_exit(pid), 2);
  EXPECT_EQ(error, "dosinst: cannot write standard output: No space left on device\n");
}

}  // namespace
