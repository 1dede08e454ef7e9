/*
 * Lookups over a VarTable's rows, which are kept in definition order: back is newest, front is
 * oldest, and scan direction decides which duplicate name wins.
 */
#include "vars/var_table.h"

namespace dosinst {

namespace {
// Returned by reference for an empty table, hence static lifetime.
const std::string NO_PATH;
}

const std::string& VarTable::current_target() const { return rows.empty() ? NO_PATH : rows.back().path; }

const std::string& VarTable::install_directory() const { return rows.empty() ? NO_PATH : rows.front().path; }

const InstallVar* find_first_var(const VarTable& table, const std::string& name) {
  for (const InstallVar& row : table.rows)
    if (row.name == name) return &row;
  return nullptr;
}

const InstallVar* find_latest_var(const VarTable& table, const std::string& name) {
  for (auto row = table.rows.rbegin(); row != table.rows.rend(); ++row)
    if (row->name == name) return &*row;
  return nullptr;
}

}  // namespace dosinst
