// The private modules of dosinst (the archive decoder, the digest): shared
// libraries that the programs load only when they first need them, so that
// a run without an archive or a log does not load the libraries behind
// them. Each module exports one function giving a table of plain C calls;
// no C++ object or exception crosses into or out of a module.
#pragma once

#include <string>

namespace dosinst {

struct PrivateModule {
  void* handle = nullptr;  // dlopen's
  void* entry = nullptr;   // the exported function
  std::string path;        // where it was found
};

// Loads the module `file` (its file name) and finds its entry `symbol`. It
// is looked for only where this program's own files are: beside the
// executable (a build tree), then in the private library folder of an
// installation, found from the executable's own path; never through the
// current directory, the library search path or the environment. `what`
// names it in the reasons, as "the archive reader". False with `why` when it
// is missing, cannot be loaded or lacks the entry. A module stays loaded for
// the rest of the run unless its table is refused (`unload_private_module`).
bool load_private_module(const char* file, const char* symbol, const char* what, PrivateModule& module,
                         std::string& why);

// Gives back a module whose table is not of this program.
void unload_private_module(PrivateModule& module);

// A module's table of calls, or why there is none.
template <class Calls>
struct ModuleTable {
  const Calls* calls = nullptr;
  std::string why;
};

// Loads the module `file` and takes its table from the entry `symbol`. A
// table begins with its `version` and its `size`: one of another version
// or size is refused, never called, and its module given back.
template <class Calls>
ModuleTable<Calls> load_module_table(const char* file, const char* symbol, const char* what,
                                     unsigned version) {
  ModuleTable<Calls> out;
  PrivateModule module;
  if (!load_private_module(file, symbol, what, module, out.why)) return out;
  const Calls* calls = reinterpret_cast<const Calls* (*)()>(module.entry)();
  if (calls == nullptr || calls->version != version || calls->size != sizeof(Calls)) {
    out.why = std::string(what) + " '" + module.path + "' is not of this dosinst";
    unload_private_module(module);
    return out;
  }
  out.calls = calls;
  return out;
}

}  // namespace dosinst
