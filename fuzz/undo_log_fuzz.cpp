// libFuzzer target for undo: any bytes are a run log, read, planned and
// acted on over a real drive C: full of links that lead out (absolute and
// relative, "..", the host's root, links to links, dangling ones, a loop),
// with a folder of kept files beside the log. Whatever the lines name, and
// whatever they keep, nothing outside the drive may be made, changed or
// removed, and undo holds no descriptor afterwards.
//
// The start line's roots are the log's own word on where its drives lie:
// the target puts C: at its drive whatever the input says, so that what is
// tried is the escape from a drive, not a drive named elsewhere.
//
// Run as root, the target builds its tree and then becomes the user nobody
// (65534); the corpus folder and the artifact prefix must then be writable
// by that user (scripts/fuzz sees to it).
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <system_error>

#include "platform/drives/drive_local.h"
#include "platform/host/undo.h"

namespace {

namespace fs = std::filesystem;
constexpr uid_t NOBODY = 65534;

struct Layout {
  fs::path top, drive, logs, log;
  std::map<std::string, std::string> outside;  // everything but the drive, before any input
  std::set<std::string> fds;
};
Layout layout;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "undo_log_fuzz: %s\n", what.c_str());
  std::fflush(stderr);
  __builtin_trap();
}

void put(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// C: afresh: files and directories the lines may name, and links out.
void build_drive() {
  std::error_code ignored;
  fs::remove_all(layout.drive, ignored);
  const fs::path c = layout.drive;
  for (const char* dir : {"", "APP", "APP/SUB", "APP/EMPTY", "DEEP", "DEEP/A"})
    fs::create_directories(c / dir);
  put(c / "APP" / "FILE.TXT", "installed");
  put(c / "APP" / "NEW.TXT", "new");
  put(c / "DEEP" / "A" / "X", "x");
  const std::string out = (layout.top / "outside").string();
  const std::pair<const char*, std::string> links[] = {
      {"ABS", out},
      {"ABSFILE", out + "/SECRET.TXT"},
      {"REL", "../outside"},
      {"UP", ".."},
      {"ROOT", "/"},
      {"LINK2", "REL"},
      {"APP/DOTS", "../APP/../../outside/SUB"},
      {"DEEP/A/OUT", "../../../outside"},
      {"DANGLE", "../outside/NEW.TXT"},
      {"INLINK", "APP"},
      {"LOOP", "LOOP"},
      {"LOGS", "../logs"},
  };
  for (const auto& [name, target] : links) fs::create_symlink(target, c / name);
}

// Path, kind, mode, size and content or target of every entry but the drive.
void snapshot(const fs::path& dir, std::map<std::string, std::string>& out) {
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
    if (it->path() == layout.drive) {
      it.disable_recursion_pending();
      continue;
    }
    struct stat st;
    if (::lstat(it->path().c_str(), &st) != 0) fail("lstat " + it->path().string());
    std::string value = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " ";
    if (S_ISLNK(st.st_mode)) value += fs::read_symlink(it->path()).string();
    else if (S_ISREG(st.st_mode)) {
      std::ifstream in(it->path(), std::ios::binary);
      value.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    out[it->path().string()] = value;
  }
}

std::set<std::string> descriptors() {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const fs::path target = fs::read_symlink(e.path(), error);
    // Files only: not pipes nor sockets, nor the listing's own descriptor.
    if (!error && target.string().rfind("/", 0) == 0 && target.string().rfind("/proc/", 0) != 0)
      out.insert(e.path().filename().string() + " " + target.string());
  }
  return out;
}

void setup() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/dosinst-fuzz-undo-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) fail("mkdtemp in " + pattern);
  layout.top = fs::canonical(pattern);
  layout.drive = layout.top / "drive";
  layout.logs = layout.top / "logs";
  layout.log = layout.logs / "run.log";
  fs::create_directories(layout.top / "outside" / "SUB");
  fs::create_directories(layout.top / "outside" / "EMPTY");
  put(layout.top / "outside" / "SECRET.TXT", "outside secret");
  put(layout.top / "outside" / "SUB" / "DEEP.TXT", "outside secret");
  put(layout.top / "TOP.TXT", "outside secret");
  fs::create_directories(layout.logs / "run.log.d");
  put(layout.logs / "run.log.d" / "1", "kept one");
  put(layout.logs / "run.log.d" / "2", "kept two");
  put(layout.log, "");
  build_drive();
  if (::geteuid() == 0 && std::getenv("DOSINST_FUZZ_KEEP_ROOT") == nullptr) {
    // Nobody owns the drive and the log, and may write outside: only the
    // drive's walk keeps undo in.
    ::lchown(layout.top.c_str(), NOBODY, NOBODY);
    for (const auto& e : fs::recursive_directory_iterator(layout.top))
      if (::lchown(e.path().c_str(), NOBODY, NOBODY) != 0) fail("lchown " + e.path().string());
    if (::setgroups(0, nullptr) != 0 || ::setresgid(NOBODY, NOBODY, NOBODY) != 0 ||
        ::setresuid(NOBODY, NOBODY, NOBODY) != 0)
      fail("cannot become nobody");
  }
  // Undo's lines, a great many of them, go nowhere.
  const int null = ::open("/dev/null", O_WRONLY);
  if (null >= 0) ::dup2(null, 1);
  snapshot(layout.top, layout.outside);
}

void remove_tree() {
  std::error_code ignored;
  if (!layout.top.empty()) fs::remove_all(layout.top, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setup();
  std::atexit(remove_tree);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The descriptors as the fuzzer left them (it closes and copies some of
  // its own after the start).
  static const bool counted = (layout.fds = descriptors(), true);
  (void)counted;
  build_drive();
  put(layout.log, std::string(reinterpret_cast<const char*>(data), size));
  {
    dosinst::RunRecord record;
    if (dosinst::read_run_log(layout.log.string(), record) == 0) {
      dosinst::UndoPlan plan = dosinst::plan_undo(record);
      plan.roots.clear();
      plan.roots['C'] = layout.drive.string();
      std::string error;
      std::unique_ptr<dosinst::LocalDrive> c = dosinst::LocalDrive::open(layout.drive.string(), error);
      std::unique_ptr<dosinst::LocalDrive> kept =
          dosinst::LocalDrive::open((layout.logs / "run.log.d").string(), error);
      if (!c || !kept) fail("no drive: " + error);
      dosinst::act_undo(
          plan, [&](char letter) -> dosinst::Drive* { return letter == 'C' ? c.get() : nullptr; }, *kept,
          "KEPT");
    }
  }
  std::fflush(stdout);
  std::map<std::string, std::string> now;
  snapshot(layout.top, now);
  now.erase(layout.log.string());
  std::map<std::string, std::string> before = layout.outside;
  before.erase(layout.log.string());
  if (now != before) {
    for (const auto& [path, value] : now)
      if (before.count(path) == 0 || before[path] != value) fail("outside " + path + " made or changed");
    for (const auto& [path, value] : before)
      if (now.count(path) == 0) fail("outside " + path + " removed");
  }
  if (const auto now_fds = descriptors(); now_fds != layout.fds)
    for (const std::string& fd : now_fds)
      if (layout.fds.count(fd) == 0) fail("a descriptor is left open: " + fd);
  return 0;
}
