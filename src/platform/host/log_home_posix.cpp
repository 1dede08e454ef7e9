/*
 * Finds and makes the folder for run logs, names new logs and lists the stored ones. The file name
 * itself carries data: log_name writes a fixed-width UTC stamp, an optional number, a dash and the
 * set's name, and the listing sorts by that name and cuts the time and the set back out of it.
 * Only the drives are read from inside a log, from its first line. A change to the name's format
 * therefore touches log_name, the shown_ helpers and the listing's filter together.
 */
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <vector>

#include "platform/host/log_home.h"
#include "platform/log/json.h"

namespace dosinst {

namespace {

constexpr const char* LOG_SUFFIX = ".log";
// The fixed offsets in shown_time and the search start in shown_set rely on this width.
constexpr std::size_t TIME_WIDTH = 16;  // 20261225T061500Z

bool absolute(const char* value) { return value != nullptr && value[0] == '/'; }

// Trailing slashes go first, so "/sets/disk1/" gives "disk1"; "/" alone gives an empty string,
// which safe_name later turns into "set".
std::string last_name(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name made safe for a file name and a terminal: letters, digits, '.',
// '-' and '_' as they are, every other byte '_'.
std::string safe_name(const std::string& name) {
  std::string out;
  for (unsigned char c : name)
    out +=
        (std::isalnum(c) != 0 && c < 0x80) || c == '.' || c == '-' || c == '_' ? static_cast<char>(c) : '_';
  while (!out.empty() && out.front() == '.') out.erase(0, 1);
  // A name such as ".." has lost all its dots by now and becomes "set". Only ASCII is left, so the
  // cut at 64 cannot split a character.
  return out.empty() ? "set" : out.substr(0, 64);
}

std::string set_name(const HostConfig& config) {
  // Without disks the name comes from the current directory.
  if (config.disks.empty()) {
    char cwd[4096];
    return ::getcwd(cwd, sizeof cwd) != nullptr ? last_name(cwd) : "set";
  }
  const HostDisk& first = config.disks.front();
  return first.has_label ? first.label : last_name(first.dir);
}

// "2026-12-25 06:15:00 UTC" from the name's leading 20261225T061500Z.
std::string shown_time(const std::string& name) {
  if (name.size() < TIME_WIDTH || name[8] != 'T' || name[15] != 'Z') return "?";
  return name.substr(0, 4) + "-" + name.substr(4, 2) + "-" + name.substr(6, 2) + " " + name.substr(9, 2) +
         ":" + name.substr(11, 2) + ":" + name.substr(13, 2) + " UTC";
}

// The set's part of a log name: between the first '-' after the time and ".log".
std::string shown_set(const std::string& name) {
  // The search starts after the stamp, so an attempt number is skipped and later dashes stay in
  // the set: "20261225T061500Z.2-MY-SET.log" gives "MY-SET". The caller has checked the suffix,
  // which holds no dash, so the length below cannot go under zero.
  const auto dash = name.find('-', TIME_WIDTH);
  if (dash == std::string::npos) return "?";
  return name.substr(dash + 1, name.size() - dash - 1 - std::string(LOG_SUFFIX).size());
}

// "C:=/dir D:=/dir" from the log's first line, as the drives lay on the host.
std::string shown_drives(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::map<std::string, JsonValue> members;
  if (!std::getline(in, line) || !json_parse_object(line, members)) return "(unreadable)";
  const auto roots = members.find("roots");
  if (roots == members.end() || roots->second.kind != JsonValue::Kind::texts) return "(unreadable)";
  std::string out;
  for (const std::string& root : roots->second.texts) {
    if (!out.empty()) out += ' ';
    // The first two characters are the drive letter and its colon: "C:/srv/c" becomes "C:=/srv/c".
    out += root.size() >= 2 ? root.substr(0, 2) + "=" + root.substr(2) : root;
  }
  return out.empty() ? "(no drive)" : out;
}

}  // namespace

std::string log_home() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (absolute(state)) return std::string(state) + "/dosinst";
  const char* home = std::getenv("HOME");
  if (absolute(home)) return std::string(home) + "/.local/state/dosinst";
  return std::string();
}

bool make_log_home(const std::string& home, std::string& error) {
  // Each prefix that ends before a slash is made in turn, then the whole path: "/a/b" makes "/a"
  // and "/a/b". Starting at 1 skips the leading slash.
  for (std::size_t at = 1; at <= home.size(); ++at) {
    if (at != home.size() && home[at] != '/') continue;
    const std::string part = home.substr(0, at);
    // The parents as a user's tools make them; the folder itself only for its owner.
    const mode_t mode = at == home.size() ? 0700 : 0755;
    if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST) {
      error = "cannot create the log folder '" + part + "' (--no-log runs without a log)";
      return false;
    }
  }
  // mkdir also reports EEXIST for a plain file, so the type is checked here; stat follows links,
  // so a link to a folder passes.
  struct stat st;
  if (::stat(home.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = "the log folder '" + home + "' is no folder (--no-log runs without a log)";
    return false;
  }
  return true;
}

std::string log_name(const std::string& home, const HostConfig& config, long long utc_seconds, int attempt) {
  const std::time_t t = static_cast<std::time_t>(utc_seconds);
  std::tm tm{};
  ::gmtime_r(&t, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &tm);
  std::string name = stamp;
  // The first retry, attempt 1, gives ".2". The number stands before the dash, which keeps it out
  // of the set's name.
  if (attempt > 0) name += "." + std::to_string(attempt + 1);
  return home + "/" + name + "-" + safe_name(set_name(config)) + LOG_SUFFIX;
}

std::string shell_quoted(const std::string& path) {
  std::string out = "'";
  for (char c : path) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

int list_recorded_installations(const std::string& home) {
  if (home.empty()) {
    std::printf("no recorded installations: neither XDG_STATE_HOME nor HOME is set\n");
    return 0;
  }
  DIR* dir = ::opendir(home.c_str());
  if (dir == nullptr) {
    // A folder not made yet only means that nothing was recorded, which is no error.
    if (errno == ENOENT) {
      std::printf("no recorded installations in '%s'\n", home.c_str());
      return 0;
    }
    std::fprintf(stderr, "dosinst: cannot read the log folder '%s'\n", home.c_str());
    return 64;
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    struct stat st;
    // Other files in the folder are passed over: a name must be longer than stamp and suffix
    // together and belong to a regular file.
    if (name.size() > TIME_WIDTH + std::string(LOG_SUFFIX).size() && name.ends_with(LOG_SUFFIX) &&
        ::stat((home + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
      names.push_back(name);
  }
  ::closedir(dir);
  // The names begin with the time: the newest sorts last.
  std::sort(names.rbegin(), names.rend());
  if (names.empty()) std::printf("no recorded installations in '%s'\n", home.c_str());
  for (const std::string& name : names) {
    const std::string path = home + "/" + name;
    std::printf("%s  %s  %s  %s\n", shown_time(name).c_str(), shown_set(name).c_str(),
                shown_drives(path).c_str(), path.c_str());
  }
  return 0;
}

}  // namespace dosinst
