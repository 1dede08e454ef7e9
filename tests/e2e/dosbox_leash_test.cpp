// DOSBox on a leash: a dosinst that is ended or killed while a DOS program
// runs in DOSBox leaves no DOSBox running, nothing of the program on the
// drive, and, when it could clean up, no private folder. The program
// (WAIT.COM) writes C:\WAITING.TXT, which lands in the upper layer of its
// copy-on-write view, and then waits for a key that never comes. Whatever happens, the test kills every
// process it started: dosinst's group and anything whose command line names
// the run's directory.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The processes whose command line holds `text`.
std::vector<pid_t> processes_naming(const std::string& text) {
  std::vector<pid_t> found;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return found;
  while (const dirent* entry = ::readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0 || pid == ::getpid()) continue;
    std::ifstream in(std::string("/proc/") + entry->d_name + "/cmdline", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    if (s.str().find(text) != std::string::npos) found.push_back(pid);
  }
  ::closedir(proc);
  return found;
}

// Waits up to `seconds` for `done`.
template <class Done>
bool wait_for(Done done, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// One run of dosinst whose EXECUTE starts WAIT.COM in DOSBox. The tree and
// every process the run started go when it does.
class WaitingRun {
 public:
  WaitingRun() {
    char name[] = "/tmp/dosinst-leash-XXXXXX";
    if (::mkdtemp(name) == nullptr) throw std::runtime_error("mkdtemp");
    root_ = name;
    for (const char* dir : {"c", "disk", "tmp", "home"}) fs::create_directory(root_ / dir);
    fs::copy_file(fs::path(DOSINST_DOS_PROGRAMS_DIR) / "WAIT.COM", root_ / "disk" / "WAIT.COM");
    std::ofstream(root_ / "disk" / "install.txt") << "EXECUTE DISK1 wait.com\n";
  }
  ~WaitingRun() {
    if (pid_ > 0) {
      ::kill(-pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    for (const pid_t pid : processes_naming(root_.string())) ::kill(pid, SIGKILL);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  void start(bool log = false) {
    const std::string binary = DOSINST_BINARY;
    const std::string c = "C:=" + (root_ / "c").string();
    const std::string disk = "DISK1=" + (root_ / "disk").string();
    const std::string tmp = "TMPDIR=" + (root_ / "tmp").string();
    const std::string home = "HOME=" + (root_ / "home").string();
    const std::string path = "PATH=/usr/bin:/bin";
    const std::string log_file = (root_ / "run.log").string();
    std::vector<const char*> argv = {binary.c_str(), "--programs", "auto",      "-d",
                                     c.c_str(),      "-k",         disk.c_str()};
    if (log) argv.insert(argv.end(), {"--log", log_file.c_str()});
    argv.push_back(nullptr);
    std::vector<const char*> envp = {path.c_str(), tmp.c_str(), home.c_str(), nullptr};
    pid_ = ::fork();
    if (pid_ == 0) {
      // A group of its own, for the cleanup; the signals as a shell leaves them.
      ::setpgid(0, 0);
      for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::signal(sig, SIG_DFL);
      if (::freopen("/dev/null", "r", stdin) == nullptr ||
          ::freopen((root_ / "stdout").c_str(), "w", stdout) == nullptr ||
          ::freopen((root_ / "stderr").c_str(), "w", stderr) == nullptr)
        ::_exit(127);
      ::execve(binary.c_str(), const_cast<char* const*>(argv.data()), const_cast<char* const*>(envp.data()));
      ::_exit(127);
    }
    ::setpgid(pid_, pid_);
  }

  // Whether the program runs inside DOSBox: its file is in the upper layer
  // of drive C:'s view, in the user's folder of views in TMPDIR (one other
  // than `stale`, which an earlier run left). `at` receives where.
  bool program_waiting(double seconds, const fs::path& stale = {}, fs::path* at = nullptr) {
    return wait_for(
        [&] {
          std::error_code e;
          for (fs::recursive_directory_iterator it(root_ / "tmp", e), end; it != end; it.increment(e))
            if (it->path().filename() == "WAITING.TXT" && it->path().parent_path().filename() == "C.upper" &&
                it->path() != stale) {
              if (at != nullptr) *at = it->path();
              return true;
            }
          return false;
        },
        seconds);
  }
  bool on_the_drive() const { return fs::exists(root_ / "c" / "WAITING.TXT"); }
  // `dosinst --undo` of the run's log: its exit status.
  int undo() const {
    const std::string command = std::string(DOSINST_BINARY) + " --undo " + (root_ / "run.log").string() +
                                " > " + (root_ / "undo.out").string() + " 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // dosinst's wait status once it has ended, within `seconds`; -1 when it
  // did not end.
  int ended(double seconds) {
    int status = 0;
    const bool done = wait_for([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, seconds);
    if (!done) return -1;
    pid_ = -1;
    return status;
  }
  void signal(int sig) const { ::kill(pid_, sig); }
  // The processes of this run still there: DOSBox names the run's directory
  // in its configuration's path.
  std::vector<pid_t> left_running() const { return processes_naming(root_.string()); }
  std::vector<std::string> left_in_tmp() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(root_ / "tmp")) names.push_back(e.path().filename());
    return names;
  }
  std::string standard_error() const {
    std::ifstream in(root_ / "stderr");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  fs::path root_;
  pid_t pid_ = -1;
};

bool dosbox_ready() {
  return std::system("command -v dosbox >/dev/null 2>&1") == 0 &&
         fs::exists(fs::path(DOSINST_DOS_PROGRAMS_DIR) / "WAIT.COM");
}

TEST(DosboxLeash, DosinstEndedOrKilledLeavesNoDosboxBehind) {
  if (!dosbox_ready()) GTEST_SKIP() << "needs DOSBox and the DOS programs that nasm assembles";
  struct Row {
    int sig;
    bool folder_removed;  // a signal that dosinst can catch: it cleans up
  } rows[] = {{SIGTERM, true}, {SIGINT, true}, {SIGHUP, true}, {SIGKILL, false}};
  for (const auto& r : rows) {
    SCOPED_TRACE(strsignal(r.sig));
    WaitingRun run;
    run.start();
    ASSERT_TRUE(run.program_waiting(30)) << "the program never ran: " << run.standard_error();
    ASSERT_FALSE(run.left_running().empty());
    run.signal(r.sig);
    const int status = run.ended(10);
    ASSERT_NE(status, -1) << "dosinst did not end";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == r.sig) << "wait status " << status;
    EXPECT_TRUE(wait_for([&] { return run.left_running().empty(); }, 5))
        << run.left_running().size() << " processes of the run still there";
    EXPECT_FALSE(run.on_the_drive()) << "what the program wrote reached the drive";
    if (r.folder_removed) {
      EXPECT_EQ(run.left_in_tmp(), std::vector<std::string>{});
    }
  }
}

// Killed outright while the program runs, dosinst has applied nothing: the
// drive is as before, and undo of its log says so. The next start removes
// the view that the killed one left.
TEST(DosboxLeash, KilledWhileTheProgramRunsTheDriveIsAsBeforeAndUndoSaysSo) {
  if (!dosbox_ready()) GTEST_SKIP() << "needs DOSBox and the DOS programs that nasm assembles";
  WaitingRun run;
  run.start(true);
  fs::path stale;
  ASSERT_TRUE(run.program_waiting(30, {}, &stale)) << "the program never ran: " << run.standard_error();
  run.signal(SIGKILL);
  ASSERT_NE(run.ended(10), -1) << "dosinst did not end";
  EXPECT_TRUE(wait_for([&] { return run.left_running().empty(); }, 5));
  EXPECT_FALSE(run.on_the_drive());
  EXPECT_EQ(run.undo(), 0);
  EXPECT_FALSE(run.on_the_drive());
  EXPECT_FALSE(run.left_in_tmp().empty()) << "the killed run's view is gone already";

  run.start();
  ASSERT_TRUE(run.program_waiting(30, stale)) << "the program never ran again: " << run.standard_error();
  EXPECT_FALSE(fs::exists(stale)) << "the killed run's view is still there";
  run.signal(SIGTERM);
  ASSERT_NE(run.ended(10), -1) << "dosinst did not end";
  // DOSBox's own private folder of the killed run stays; the views do not.
  for (const std::string& name : run.left_in_tmp())
    EXPECT_EQ(name.rfind("dosinst-views-", 0), std::string::npos);
}

}  // namespace
