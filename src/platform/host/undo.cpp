#include "platform/host/undo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/host_files.h"
#include "platform/log/json.h"

namespace dosinst {

namespace {

using Members = std::map<std::string, JsonValue>;

// The largest log read.
constexpr std::size_t LOG_MAX = std::size_t{1} << 30;

std::string text_of(const Members& m, const char* key) {
  const auto it = m.find(key);
  return it != m.end() && it->second.kind == JsonValue::Kind::text ? it->second.text : std::string();
}

// What the log says of one host file, from its first and its last event.
struct FileHistory {
  std::string host;
  bool existed = false;      // before the installation first touched it
  std::string kept;          // its copy from before, when it existed
  long kept_mode = -1;       // its permission bits then; -1: those of the copy
  bool final_known = false;  // the last event says what the file holds
  bool final_present = false;
  std::string final_sha;
};

bool same_content(const std::string& host, const std::string& sha) {
  std::string hex;
  std::uint64_t bytes;
  return hash_host_file(host, hex, bytes) && hex == sha;
}

bool same_files(const std::string& a, const std::string& b) {
  std::string ha, hb;
  std::uint64_t na, nb;
  return hash_host_file(a, ha, na) && hash_host_file(b, hb, nb) && ha == hb;
}

// Puts one file back; false when it is left as it is.
bool restore_file(const FileHistory& file, const std::string& kept_dir) {
  const bool present = host_file_exists(file.host);
  const std::string kept = kept_dir + "/" + file.kept;
  // Already as it was (an earlier undo got this far).
  if (!file.existed && !present) return true;
  if (file.existed && present && same_files(file.host, kept)) return true;
  if (file.final_known) {
    const bool unchanged = file.final_present ? present && same_content(file.host, file.final_sha) : !present;
    if (!unchanged) {
      std::printf("kept %s: changed after the installation\n", file.host.c_str());
      return false;
    }
  }
  if (!file.existed) {
    if (::unlink(file.host.c_str()) != 0) {
      std::printf("kept %s: cannot remove it (%s)\n", file.host.c_str(), std::strerror(errno));
      return false;
    }
    std::printf("removed %s\n", file.host.c_str());
    return true;
  }
  if (!copy_host_file(kept, file.host) ||
      (file.kept_mode >= 0 && ::chmod(file.host.c_str(), static_cast<mode_t>(file.kept_mode & 07777)) != 0)) {
    std::printf("kept %s: cannot restore it from %s\n", file.host.c_str(), kept.c_str());
    return false;
  }
  std::printf("restored %s\n", file.host.c_str());
  return true;
}

}  // namespace

int undo_installation(const std::string& log_file) {
  std::string text;
  const char* refusal = nullptr;
  switch (read_regular_file(log_file, LOG_MAX, text)) {
    case WholeRead::done: break;
    case WholeRead::directory: refusal = "is a directory, not a log file"; break;
    case WholeRead::not_regular: refusal = "is not a regular file"; break;
    case WholeRead::too_large: refusal = "is larger than 1 GiB"; break;
    case WholeRead::cannot_open:
    case WholeRead::failed: refusal = "cannot be read"; break;
  }
  if (refusal != nullptr) {
    std::fprintf(stderr, "dosinst: log '%s' %s\n", log_file.c_str(), refusal);
    return 64;
  }
  std::istringstream in(text);
  const std::string kept_dir = log_file + ".d";
  std::vector<FileHistory> files;  // in the order first touched
  std::map<std::string, std::size_t> file_index;
  std::vector<std::string> directories;
  std::vector<std::string> programs;
  std::string line;
  long number = 0;
  bool started = false;
  while (std::getline(in, line)) {
    ++number;
    Members m;
    if (!json_parse_object(line, m)) {
      std::fprintf(stderr, "dosinst: %s:%ld: not a line of a run log; nothing undone\n", log_file.c_str(),
                   number);
      return 1;
    }
    const std::string event = text_of(m, "event");
    if (event == "start") started = true;
    const std::string host = text_of(m, "host");
    if (event == "directory_created" && !host.empty()) {
      directories.push_back(host);
    } else if (event == "program_started") {
      programs.push_back(text_of(m, "dos"));
    } else if (!host.empty() &&
               (event == "file_opened" || event == "file_deleted" || event == "file_created" ||
                event == "file_replaced" || event == "file_appended")) {
      auto [it, first] = file_index.emplace(host, files.size());
      if (first) {
        FileHistory h;
        h.host = host;
        h.kept = text_of(m, "kept");
        h.existed = !h.kept.empty();
        const auto mode = m.find("kept_mode");
        if (mode != m.end() && mode->second.kind == JsonValue::Kind::number)
          h.kept_mode = mode->second.number;
        files.push_back(h);
      }
      FileHistory& h = files[it->second];
      if (event == "file_opened") {
        h.final_known = false;  // written to until the next line says otherwise
      } else if (event == "file_deleted") {
        h.final_known = true;
        h.final_present = false;
      } else {
        h.final_sha = text_of(m, "sha256");
        h.final_known = !h.final_sha.empty();
        h.final_present = true;
      }
    }
  }
  if (!started) {
    std::fprintf(stderr, "dosinst: %s: not a run log; nothing undone\n", log_file.c_str());
    return 1;
  }
  bool all = true;
  for (auto it = files.rbegin(); it != files.rend(); ++it) all = restore_file(*it, kept_dir) && all;
  for (auto it = directories.rbegin(); it != directories.rend(); ++it) {
    struct stat st;
    if (::lstat(it->c_str(), &st) != 0) continue;  // already gone
    if (::rmdir(it->c_str()) == 0) {
      std::printf("removed directory %s\n", it->c_str());
    } else {
      std::printf("kept directory %s: %s\n", it->c_str(),
                  errno == ENOTEMPTY || errno == EEXIST ? "not empty" : std::strerror(errno));
      all = false;
    }
  }
  for (const std::string& program : programs) {
    std::printf("not undone: what %s did is outside the log\n", program.c_str());
    all = false;
  }
  return all ? 0 : 1;
}

}  // namespace dosinst
