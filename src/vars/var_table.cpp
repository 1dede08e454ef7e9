#include "vars/var_table.h"

#include <cstring>

namespace dosinst {

int find_first_var(const VarTable& table, const char* name) {
  for (int i = 0; i < table.count; ++i)
    if (std::strcmp(table.rows[i].name, name) == 0) return i;
  return -1;
}

int find_latest_var(const VarTable& table, const char* name) {
  for (int i = table.count - 1; i >= 0; --i)
    if (std::strcmp(table.rows[i].name, name) == 0) return i;
  return -1;
}

}  // namespace dosinst
