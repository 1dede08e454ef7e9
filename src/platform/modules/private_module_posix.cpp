/*
 * Turns a module's file name into an open library and the address of its entry, on top of dlopen.
 * A load reads the executable's folder from /proc, opens the first existing file of two paths
 * built from it, and looks up the symbol; a step that fails fills `why` and ends the load. The
 * handle and entry stay in the caller's PrivateModule until unloading closes and clears them.
 */
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/modules/private_module.h"

#ifndef DOSINST_PRIVATE_MODULE_DIR
#define DOSINST_PRIVATE_MODULE_DIR "../lib/dosinst"  // from the executable's folder
#endif

namespace dosinst {

namespace {

std::string executable_folder(std::string& why) {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
  // readlink adds no ending null and cuts a long path silently, so a result filling all 4096 bytes
  // counts as truncated.
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) {
    why = std::string("the program's own path cannot be read (/proc/self/exe: ") +
          (n < 0 ? std::strerror(errno) : "too long") + ")";
    return {};
  }
  return std::filesystem::path(std::string(buffer, static_cast<std::size_t>(n))).parent_path().string();
}

}  // namespace

bool load_private_module(const char* file, const char* symbol, const char* what, PrivateModule& module,
                         std::string& why) {
  const std::string folder = executable_folder(why);
  if (folder.empty()) return false;
  const std::filesystem::path beside = std::filesystem::path(folder) / file;
  const std::filesystem::path installed =
      (std::filesystem::path(folder) / DOSINST_PRIVATE_MODULE_DIR / file).lexically_normal();
  module = PrivateModule{};
  // The first file that exists wins: when the one beside the executable then fails to load, the
  // installed one is not tried.
  for (const auto& candidate : {beside, installed})
    if (access(candidate.c_str(), F_OK) == 0) {
      module.path = candidate.string();
      break;
    }
  if (module.path.empty()) {
    why = std::string(what) + " is not installed (neither '" + beside.string() + "' nor '" +
          installed.string() + "' exists)";
    return false;
  }
  // RTLD_NOW makes unresolved functions fail here, not at a later call.
  module.handle = dlopen(module.path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module.handle == nullptr) {
    const char* text = dlerror();
    why = std::string(what) + " cannot be loaded: " + (text != nullptr ? text : module.path);
    return false;
  }
  module.entry = dlsym(module.handle, symbol);
  if (module.entry == nullptr) {
    why = std::string(what) + " '" + module.path + "' is not of this dosinst";
    unload_private_module(module);
    return false;
  }
  return true;
}

void unload_private_module(PrivateModule& module) {
  if (module.handle != nullptr) dlclose(module.handle);
  module.handle = nullptr;
  module.entry = nullptr;
}

}  // namespace dosinst
