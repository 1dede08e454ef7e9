// The install variables: the named target directories of SET, SET_PATH and DIR.
#pragma once

#include <cstdint>

namespace dosinst {

constexpr int MAX_VARS = 20;
constexpr int KIND_SET = 0;
constexpr int KIND_SET_PATH = 1;
constexpr int KIND_DIR = 3;
constexpr std::size_t VAR_NAME_MAX = 9;
constexpr std::size_t VAR_PATH_MAX = 255;

struct InstallVar {
  std::int16_t kind = 0;
  char name[VAR_NAME_MAX + 1] = {};
  char path[VAR_PATH_MAX + 1] = {};
};

struct VarTable {
  InstallVar rows[MAX_VARS] = {};
  int count = 0;

  // The path of the newest row; the empty text before any definition.
  const char* current_target() const { return count > 0 ? rows[count - 1].path : ""; }
  // The path of row 0; the empty text before any definition.
  const char* install_directory() const { return rows[0].path; }
};

// Row index, or -1: the oldest / the newest row whose name is `name`.
int find_first_var(const VarTable& table, const char* name);
int find_latest_var(const VarTable& table, const char* name);

}  // namespace dosinst
