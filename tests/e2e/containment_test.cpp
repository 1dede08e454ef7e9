// Drives hold against hostile host trees: links that lead out behind a
// directory that cannot be listed, a directory swapped for a link while the
// installer works, and FIFOs and devices where files are expected. The runs
// are made as an unprivileged user when the tests run as root, since root
// reads every directory and so never meets an unlistable one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uid_t NOBODY = 65534;

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_text(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

struct RunResult {
  int status = -1;
  bool timed_out = false;
  double seconds = 0;
  std::string out;
};

// A fresh directory, owned by the user the runs are made as.
class Tree {
 public:
  Tree() {
    char name[] = "/tmp/dosinst-containment-XXXXXX";
    if (::mkdtemp(name) == nullptr) throw std::runtime_error("mkdtemp");
    root_ = name;
    ::chmod(name, 0755);
  }
  ~Tree() {
    std::error_code ignored;
    // Make every directory writable again so that the tree can go.
    for (auto it = fs::recursive_directory_iterator(root_, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored))
      if (it->is_directory(ignored) && !it->is_symlink(ignored)) ::chmod(it->path().c_str(), 0755);
    fs::remove_all(root_, ignored);
  }
  const fs::path& root() const { return root_; }
  // Hands every entry to the user the runs are made as.
  void give_away() const {
    if (::geteuid() != 0) return;
    EXPECT_EQ(::lchown(root_.c_str(), NOBODY, NOBODY), 0);
    for (const auto& e : fs::recursive_directory_iterator(root_))
      EXPECT_EQ(::lchown(e.path().c_str(), NOBODY, NOBODY), 0) << e.path();
  }

 private:
  fs::path root_;
};

// dosinst with `args`, as the unprivileged user when we are root (unless
// `as_is`), its input from `input`, killed after `limit`.
RunResult run_dosinst(const Tree& tree, const std::vector<std::string>& args,
                      const std::vector<std::string>& env, const std::string& input = "",
                      std::chrono::seconds limit = std::chrono::seconds(60), bool as_is = false) {
  const fs::path in_file = tree.root() / ".stdin";
  const fs::path out_file = tree.root() / ".stdout";
  write_text(in_file, input);
  std::vector<std::string> argv;
  if (::geteuid() == 0 && !as_is)
    argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
  argv.push_back(DOSINST_BINARY);
  argv.insert(argv.end(), args.begin(), args.end());
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open(in_file.c_str(), O_RDONLY);
    const int out = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || ::chdir(tree.root().c_str()) != 0) ::_exit(121);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    std::vector<char*> a;
    for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    std::vector<char*> e;
    for (const auto& s : env) e.push_back(const_cast<char*>(s.c_str()));
    e.push_back(nullptr);
    ::execve(a[0], a.data(), e.data());
    ::_exit(122);
  }
  RunResult run;
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() - start > limit) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &wstatus, 0);
      run.timed_out = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  run.out = read_text(out_file);
  return run;
}

// Every entry under `dir` with its content, for comparing before and after.
std::string listing(const fs::path& dir) {
  std::string text;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    text += e.path().lexically_relative(dir).string();
    if (e.is_regular_file()) text += ": " + read_text(e.path());
    text += "\n";
  }
  return text;
}

bool privilege_drop_possible() { return ::geteuid() != 0 || fs::exists("/usr/bin/setpriv"); }

// outside/ with a secret and a victim; c/ (drive C:) and disk/ (DISK1)
// each with a directory of mode 0711 holding a link OUT to outside/. The
// names are spelt as the scripts write them, so that the kernel would find
// them without a listing.
struct LockedTree {
  Tree tree;
  fs::path outside = tree.root() / "outside";
  fs::path c = tree.root() / "c";
  fs::path disk = tree.root() / "disk";

  explicit LockedTree(const std::string& script) {
    fs::create_directories(outside);
    fs::create_directories(c / "dest" / "LOCKED" / "OUT");
    fs::create_directories(c / "locked");
    fs::create_directories(disk / "locked");
    write_text(outside / "SECRET", "the words behind the drive\n");
    write_text(outside / "VICTIM.TXT", "victim\n");
    write_text(disk / "PART.1", "part\n");
    write_text(disk / "install.txt", script);
    fs::create_symlink("../../outside", c / "locked" / "OUT");
    fs::create_symlink("../../outside", disk / "locked" / "OUT");
    lock();
  }
  // Everything the running user's but the two 0711 directories, which it
  // may pass through and not list.
  void lock() {
    tree.give_away();
    ::chmod(outside.c_str(), 0777);
    for (const auto& dir : {c / "locked", disk / "locked"}) {
      ::chmod(dir.c_str(), 0711);
      if (::geteuid() == 0) {
        EXPECT_EQ(::lchown(dir.c_str(), 0, 0), 0);
      }
    }
  }
  RunResult run(const std::vector<std::string>& env, const std::string& input = "") {
    std::vector<std::string> args = {"-d", "C:=" + c.string(), "-k", "DISK1=" + disk.string()};
    for (const auto& e : env) args.insert(args.end(), {"--env", e});
    return run_dosinst(tree, args, {}, input);
  }
};

TEST(Containment, LinkOutBehindAnUnlistableDirectoryIsRefused) {
  if (!privilege_drop_possible()) GTEST_SKIP() << "running as root without setpriv";
  struct Case {
    const char* name;
    const char* script;
    const char* env;
    const char* input;
  };
  const Case cases[] = {
      {"XCOPY reads a part through the link", "DIR 0 APP\nXCOPY GOT.DAT\nDISK1 LOCKED\\OUT\\SECRET\nEND\n",
       "APP=C:\\DEST", ""},
      {"COPY reads through the link", "DIR 0 APP\nCOPY DISK1 LOCKED\\OUT\\SECRET\n", "APP=C:\\DEST", ""},
      {"XCOPY creates through the link", "DIR 0 APP\nXCOPY PLANTED\nDISK1 PART.1\nEND\n",
       "APP=C:\\LOCKED\\OUT", ""},
      {"COPY creates through the link", "DIR 0 APP\nCOPY DISK1 PART.1\n", "APP=C:\\LOCKED\\OUT", ""},
      {"DELETE through the link", "DIR 0 APP\nDELETE VICTIM.TXT\n", "APP=C:\\LOCKED\\OUT", ""},
      {"SET's default through the link", "SET 0 PROG C:\\LOCKED\\OUT Where? [%s]\nCOPY DISK1 PART.1\n", "X=Y",
       "\nY\n"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    LockedTree t(k.script);
    const std::string before = listing(t.outside);
    const RunResult run = t.run({k.env}, k.input);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(listing(t.outside), before) << run.out;
    EXPECT_EQ(run.out.find("behind the drive"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Instalation complete"), std::string::npos) << run.out;
    EXPECT_NE(run.status, 0) << run.out;
    if (fs::exists(t.c / "dest" / "GOT.DAT")) {
      EXPECT_EQ(read_text(t.c / "dest" / "GOT.DAT").find("behind"), std::string::npos);
    }
  }
}

TEST(Containment, FilesBehindAnUnlistableDirectoryAreFoundByName) {
  if (!privilege_drop_possible()) GTEST_SKIP() << "running as root without setpriv";
  // The exact name and the 8.3 cut are looked up even where no listing can
  // be read; a link that stays inside is followed there.
  LockedTree t(
      "DIR 0 APP\nCOPY DISK1 LOCKED\\READ.ME\nCOPY DISK1 LOCKED\\LONGNAMEDFILE.TXT\n"
      "COPY DISK1 LOCKED\\INSIDE.LNK\n");
  ::chmod((t.disk / "locked").c_str(), 0755);
  write_text(t.disk / "locked" / "READ.ME", "read me\n");
  write_text(t.disk / "locked" / "LONGNAME.TXT", "cut\n");
  fs::create_symlink("../PART.1", t.disk / "locked" / "INSIDE.LNK");
  fs::create_directories(t.c / "dest" / "LOCKED");
  t.lock();
  const RunResult run = t.run({"APP=C:\\DEST"});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(read_text(t.c / "dest" / "LOCKED" / "READ.ME"), "read me\n");
  EXPECT_EQ(read_text(t.c / "dest" / "LOCKED" / "LONGNAME.TXT"), "cut\n");
  EXPECT_EQ(read_text(t.c / "dest" / "LOCKED" / "INSIDE.LNK"), "part\n");
}

TEST(Containment, SwappingADirectoryAndALinkNeverLetsACreateOut) {
  if (!privilege_drop_possible()) GTEST_SKIP() << "running as root without setpriv";
  Tree tree;
  const fs::path outside = tree.root() / "outside";
  const fs::path c = tree.root() / "c";
  const fs::path disk = tree.root() / "disk";
  fs::create_directories(outside);
  fs::create_directories(c / "dir");
  fs::create_directories(disk);
  fs::create_symlink("../outside", c / "link");
  write_text(disk / "P", "p\n");
  // Every line is one more chance for the swap to fall between a check and
  // its use.
  constexpr int FILES = 1500;
  std::string script = "DIR 0 APP\n";
  for (int i = 0; i < FILES; ++i) {
    script += "XCOPY X" + std::to_string(i) + "\nDISK1 P\nEND\n";
    script += "COPY DISK1 P\n";
  }
  write_text(disk / "install.txt", script);
  tree.give_away();
  ::chmod(outside.c_str(), 0777);

  const pid_t swapper = ::fork();
  if (swapper == 0) {
    for (;;) ::renameat2(AT_FDCWD, (c / "dir").c_str(), AT_FDCWD, (c / "link").c_str(), RENAME_EXCHANGE);
  }
  int swapped_runs = 0;
  for (int round = 0; round < 3; ++round) {
    const RunResult run = run_dosinst(
        tree, {"-d", "C:=" + c.string(), "-k", "DISK1=" + disk.string(), "--env", "APP=C:\\DIR"}, {});
    EXPECT_FALSE(run.timed_out);
    if (run.status != 0) ++swapped_runs;
  }
  ::kill(swapper, SIGKILL);
  ::waitpid(swapper, nullptr, 0);
  EXPECT_TRUE(fs::is_empty(outside)) << listing(outside);
  // The swap did happen under the installer: some creates found the link.
  EXPECT_GT(swapped_runs, 0);
}

// Root installs with a log into a C: that the user nobody owns, who swaps
// a directory of it for a link to a folder of root's: the files kept before
// they are replaced are never root's, and undo never puts root's files
// into C:.
TEST(Containment, SwappingADirectoryAndALinkNeverKeepsAFileOutside) {
  Tree tree;
  const fs::path secret = tree.root() / "secret";
  const fs::path c = tree.root() / "c";
  const fs::path disk = tree.root() / "disk";
  const fs::path logs = tree.root() / "logs";
  fs::create_directories(c / "dir");
  fs::create_directories(disk);
  fs::create_directories(logs);
  fs::create_directories(secret);
  fs::create_symlink("../secret", c / "link");
  constexpr int FILES = 1500;
  std::string script = "DIR 0 APP\n";
  for (int i = 0; i < FILES; ++i) {
    const std::string name = "X" + std::to_string(i);
    write_text(c / "dir" / name, "mine\n");
    write_text(secret / name, "the words behind the drive\n");
    script += "XCOPY " + name + "\nDISK1 P\nEND\n";
  }
  write_text(disk / "P", "p\n");
  write_text(disk / "install.txt", script);
  tree.give_away();
  if (::geteuid() == 0) {
    ASSERT_EQ(::lchown(secret.c_str(), 0, 0), 0);
    for (const auto& e : fs::directory_iterator(secret)) ASSERT_EQ(::lchown(e.path().c_str(), 0, 0), 0);
  }
  ::chmod(secret.c_str(), 0700);

  const pid_t swapper = ::fork();
  if (swapper == 0) {
    for (;;) ::renameat2(AT_FDCWD, (c / "dir").c_str(), AT_FDCWD, (c / "link").c_str(), RENAME_EXCHANGE);
  }
  // The window is one read: more rounds than for the creates.
  constexpr int ROUNDS = 8;
  int swapped_runs = 0;
  for (int round = 0; round < ROUNDS; ++round) {
    const std::string log = (logs / ("run" + std::to_string(round) + ".log")).string();
    const RunResult run = run_dosinst(
        tree,
        {"-d", "C:=" + c.string(), "-k", "DISK1=" + disk.string(), "--env", "APP=C:\\DIR", "--log", log}, {},
        "", std::chrono::seconds(60), true);
    EXPECT_FALSE(run.timed_out);
    if (run.status != 0) ++swapped_runs;
  }
  ::kill(swapper, SIGKILL);
  ::waitpid(swapper, nullptr, 0);
  for (const auto& e : fs::recursive_directory_iterator(logs)) {
    if (e.is_regular_file()) {
      EXPECT_EQ(read_text(e.path()).find("behind"), std::string::npos) << e.path();
    }
  }
  for (int round = ROUNDS - 1; round >= 0; --round) {
    const std::string log = (logs / ("run" + std::to_string(round) + ".log")).string();
    run_dosinst(tree, {"--undo", log}, {}, "", std::chrono::seconds(60), true);
  }
  for (const auto& e : fs::recursive_directory_iterator(c)) {
    if (!e.is_symlink() && e.is_regular_file()) {
      EXPECT_EQ(read_text(e.path()).find("behind"), std::string::npos) << e.path();
    }
  }
  for (const auto& e : fs::directory_iterator(secret))
    EXPECT_EQ(read_text(e.path()), "the words behind the drive\n") << e.path();
  EXPECT_GT(swapped_runs, 0);
}

TEST(Containment, FifosAndDevicesAreRefusedAtOnce) {
  if (!privilege_drop_possible()) GTEST_SKIP() << "running as root without setpriv";
  struct Case {
    const char* name;
    const char* script;
    const char* fifo;  // made in the disk, else in c/app
    bool device;       // a character device like /dev/zero in its place
    const char* error;
  };
  const Case cases[] = {
      {"FIFO as a COPY source", "DIR 0 APP\nCOPY DISK1 PIPE\n", "disk/PIPE", false, "open error"},
      {"FIFO as an XCOPY part", "DIR 0 APP\nXCOPY J\nDISK1 PIPE\nEND\n", "disk/PIPE", false, "open error"},
      {"FIFO as a COPY destination", "DIR 0 APP\nCOPY DISK1 PIPE\n", "c/app/PIPE", false, "open error"},
      {"FIFO as an XCOPY destination", "DIR 0 APP\nXCOPY PIPE\nDISK1 P\nEND\n", "c/app/PIPE", false,
       "open error"},
      {"FIFO as the script", nullptr, "disk/install.txt", false, ""},
      {"device as a COPY source", "DIR 0 APP\nCOPY DISK1 PIPE\n", "disk/PIPE", true, "open error"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    if (k.device && ::geteuid() != 0) continue;  // mknod of a device needs root
    Tree tree;
    fs::create_directories(tree.root() / "c" / "app");
    fs::create_directories(tree.root() / "disk");
    write_text(tree.root() / "disk" / "P", "p\n");
    if (k.script != nullptr) write_text(tree.root() / "disk" / "install.txt", k.script);
    const fs::path special = tree.root() / k.fifo;
    const int made =
        k.device ? ::mknod(special.c_str(), S_IFCHR | 0666, makedev(1, 5)) : ::mkfifo(special.c_str(), 0666);
    ASSERT_EQ(made, 0);
    tree.give_away();
    const RunResult run = run_dosinst(tree,
                                      {"-d", "C:=" + (tree.root() / "c").string(), "-k",
                                       "DISK1=" + (tree.root() / "disk").string(), "--env", "APP=C:\\APP"},
                                      {}, "", std::chrono::seconds(10));
    EXPECT_FALSE(run.timed_out) << run.out;
    EXPECT_LT(run.seconds, 5.0);
    EXPECT_NE(run.status, 0) << run.out;
    EXPECT_NE(run.out.find(k.error), std::string::npos) << run.out;
    EXPECT_TRUE(k.device ? fs::is_character_file(special) : fs::is_fifo(special));
  }
}

// A log in drive C: by way of a bind mount of C:'s folder is as much inside
// the drive as by its own path: the folder is the same object.
TEST(Containment, LogInABindMountOfADriveIsRefused) {
  Tree tree;
  const fs::path c = tree.root() / "c";
  const fs::path bound = tree.root() / "bound";
  const fs::path disk = tree.root() / "disk";
  fs::create_directories(c);
  fs::create_directories(bound);
  fs::create_directories(disk);
  write_text(disk / "install.txt", "DIR 0 APP\n");
  const fs::path out = tree.root() / "out";
  const std::string log = (bound / "run.log").string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The mount lives in a namespace of this child alone and goes with it.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(c.c_str(), bound.c_str(), nullptr, MS_BIND, nullptr) != 0)
      ::_exit(77);
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, 2);
    const std::string drive = "C:=" + c.string();
    const std::string disk_arg = "D1=" + disk.string();
    ::execl(DOSINST_BINARY, DOSINST_BINARY, "-d", drive.c_str(), "-k", disk_arg.c_str(), "--log", log.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(122);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace for a bind mount";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 64) << status;
  EXPECT_EQ(read_text(out),
            "dosinst: log '" + log + "' is inside drive C:, where the installation could change it\n");
  EXPECT_TRUE(fs::is_empty(c));
}

}  // namespace
