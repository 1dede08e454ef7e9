// The install variables: the named target directories of SET, SET_PATH and DIR.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dosinst {

constexpr std::size_t MAX_VARS = 20;
constexpr std::size_t VAR_NAME_MAX = 9;
constexpr std::size_t VAR_PATH_MAX = 255;

// Which command defined a variable.
enum class VarKind : std::int16_t { KIND_SET, KIND_SET_PATH, KIND_DIR };

struct InstallVar {
  VarKind kind = VarKind::KIND_SET;
  std::string name;  // upper case, at most VAR_NAME_MAX characters
  std::string path;  // at most VAR_PATH_MAX characters
};

struct VarTable {
  std::vector<InstallVar> rows;  // in the order of definition, at most MAX_VARS

  bool full() const { return rows.size() >= MAX_VARS; }
  // The path of the newest row; the empty text before any definition.
  const std::string& current_target() const;
  // The path of row 0; the empty text before any definition.
  const std::string& install_directory() const;
};

// The oldest / the newest row whose name is `name`, or null.
const InstallVar* find_first_var(const VarTable& table, const std::string& name);
const InstallVar* find_latest_var(const VarTable& table, const std::string& name);

}  // namespace dosinst
