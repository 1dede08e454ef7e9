/*
 * Swaps the script in place; a partly loaded one is dropped, so next_line() returns null.
 */
#include "engine/script_cursor.h"

namespace dosinst {

bool ScriptCursor::restart(Dos& dos, const char* file_name) {
  table_.release();
  next_ = 0;
  if (load_script(dos, file_name, table_)) return true;
  table_.release();
  return false;
}

}  // namespace dosinst
