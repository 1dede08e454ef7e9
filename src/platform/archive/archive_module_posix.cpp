// Loads the archive decoder, dosinst-archive.so, the first time it is
// needed. It is looked for only where this program's own files are: beside
// the executable (a build tree), then in the private library folder of an
// installation, found from the executable's own path; never through the
// current directory, the library search path or the environment.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/archive/archive_calls.h"

#ifndef DOSINST_ARCHIVE_MODULE_DIR
#define DOSINST_ARCHIVE_MODULE_DIR "../lib/dosinst"  // from the executable's folder
#endif

namespace dosinst {

namespace {

constexpr const char* MODULE_NAME = "dosinst-archive.so";

struct Loaded {
  const DosinstArchiveCalls* calls = nullptr;
  std::string why;
};

std::string executable_folder(std::string& why) {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) {
    why = std::string("the program's own path cannot be read (/proc/self/exe: ") +
          (n < 0 ? std::strerror(errno) : "too long") + ")";
    return {};
  }
  return std::filesystem::path(std::string(buffer, static_cast<std::size_t>(n))).parent_path().string();
}

Loaded load_module() {
  Loaded out;
  const std::string folder = executable_folder(out.why);
  if (folder.empty()) return out;
  const std::filesystem::path beside = std::filesystem::path(folder) / MODULE_NAME;
  const std::filesystem::path installed =
      (std::filesystem::path(folder) / DOSINST_ARCHIVE_MODULE_DIR / MODULE_NAME).lexically_normal();
  std::string path;
  for (const auto& candidate : {beside, installed})
    if (access(candidate.c_str(), F_OK) == 0) {
      path = candidate.string();
      break;
    }
  if (path.empty()) {
    out.why = "the archive reader is not installed (neither '" + beside.string() + "' nor '" +
              installed.string() + "' exists)";
    return out;
  }
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* text = dlerror();
    out.why = "the archive reader cannot be loaded: " + std::string(text != nullptr ? text : path);
    return out;
  }
  // The module stays loaded for the rest of the run.
  auto* get = reinterpret_cast<DosinstArchiveCallsFunction>(dlsym(module, DOSINST_ARCHIVE_CALLS_SYMBOL));
  const DosinstArchiveCalls* calls = get != nullptr ? get() : nullptr;
  if (calls == nullptr || calls->version != DOSINST_ARCHIVE_CALLS_VERSION ||
      calls->size != sizeof(DosinstArchiveCalls)) {
    out.why = "the archive reader '" + path + "' is not of this dosinst";
    dlclose(module);
    return out;
  }
  out.calls = calls;
  return out;
}

}  // namespace

const DosinstArchiveCalls* archive_calls(std::string& why) {
  static const Loaded loaded = load_module();
  if (loaded.calls == nullptr) why = loaded.why;
  return loaded.calls;
}

}  // namespace dosinst
