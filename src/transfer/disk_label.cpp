/*
 * Reads the label of the disk in the drive and compares it with the wanted one, both upper-cased.
 * check_disk_label repeats that test, asking for another disk between tries, until the two match
 * or the user gives up.
 */
#include "transfer/disk_label.h"

#include "platform/dos_path.h"
#include "platform/streams/output.h"

namespace dosinst {

std::string disk_label(Dos& dos) {
  LabelRecord record;
  dos.label_find_first(record);
  dos.label_find_next(record);
  return dos_upper(record.name);
}

bool disk_has_label(Dos& dos, const std::string& wanted) { return disk_label(dos) == dos_upper(wanted); }

Outcome check_disk_label(Dos& dos, std::string& wanted) {
  bool asked = false;
  for (;;) {
    // The first pass asks nothing, so a disk already in place goes through unprompted.
    if (asked) {
      say(dos, "\nInsert floppy disk \"%s\" and press Enter (Esc - exit)\n", wanted.c_str());
      dos.discard_input();
      dos.question_asked(Question{QuestionKind::disk, wanted});
      const int key = dos.read_key();
      if (key == KEY_ESC || key == KEY_NONE) return Outcome::exit_user;
      dos.change_disk(wanted.c_str());
    }
    const std::string found = disk_label(dos);
    wanted = dos_upper(wanted);
    if (found == wanted) return Outcome::go_on;
    if (asked) say(dos, "\n    Error. You have inserted floppy disk '%s'.\n", shown(found).c_str());
    asked = true;
  }
}

}  // namespace dosinst
