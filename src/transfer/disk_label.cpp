#include "transfer/disk_label.h"

#include "platform/dos_path.h"
#include "platform/streams/output.h"

namespace dosinst {

Outcome check_disk_label(Dos& dos, std::string& wanted) {
  LabelRecord record;
  bool asked = false;
  for (;;) {
    if (asked) {
      say(dos, "\nInsert floppy disk \"%s\" and press Enter (Esc - exit)\n", wanted.c_str());
      dos.discard_input();
      dos.expect(Question{QuestionKind::disk, wanted});
      const int key = dos.read_key();
      if (key == KEY_ESC || key == KEY_NONE) return Outcome::exit_user;
      dos.change_disk(wanted.c_str());
    }
    // The search runs as find-first and one find-next on the same record, so
    // of two label entries the second is the one compared.
    record.name[0] = '\0';
    dos.label_find_first(record);
    dos.label_find_next(record);
    const std::string found = dos_upper(record.name);
    wanted = dos_upper(wanted);
    if (found == wanted) return Outcome::go_on;
    if (asked) say(dos, "\n    Error. You have inserted floppy disk '%s'.\n", found.c_str());
    asked = true;
  }
}

}  // namespace dosinst
