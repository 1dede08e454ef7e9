// The DOS machine the installer runs on: drives, disks, files, console,
// environment and programs. Everything the installer asks of the operating
// system goes through this interface, and what it reports as it goes (the
// Status it is); DosMachine provides it over drives, on the host and in
// memory for the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/console.h"
#include "platform/status.h"

namespace dosinst {

// Key codes of read_key beyond the plain bytes 0..255.
constexpr int KEY_ESC = 27;
constexpr int KEY_EXTENDED = 0;  // an arrow or function key: no dialog accepts it
constexpr int KEY_NONE = -1;     // the input has ended: no key can come

// What Dos::transfer answers when it moved nothing and cannot.
constexpr long TRANSFER_NONE = -1;

enum class OpenMode {
  read,          // an existing file, for reading
  write_create,  // for writing, created when missing, never emptied by the open
  write_append,  // an existing file, every write goes to its end
};

// The name field of a directory-search record: at most 12 characters in
// name.extension form, NUL-terminated.
struct LabelRecord {
  char name[13] = {};
};

class Dos : public Status {
 public:
  virtual ~Dos() = default;

  // Drives and directories. Drive numbers: 1 = A, 2 = B, ...
  virtual int current_drive() = 0;
  // `letter_colon` is a letter followed by ':'.
  virtual bool drive_valid(const char* letter_colon) = 0;
  // Free bytes of drive `drive` (0 = the current drive); false for an invalid drive.
  virtual bool free_space(int drive, std::uint64_t& bytes) = 0;
  // Makes `path` the current directory of its drive; the current drive stays.
  virtual bool change_dir(const char* path) = 0;
  // Creates one directory level.
  virtual bool make_dir(const char* path) = 0;
  // Removes one empty directory.
  virtual bool remove_dir(const char* path) = 0;

  // Volume-label search in the root of the current drive. A call that finds
  // nothing leaves the record as it was.
  virtual bool label_find_first(LabelRecord& record) = 0;
  virtual bool label_find_next(LabelRecord& record) = 0;
  // The user has been asked for the disk labelled `wanted` and pressed a key:
  // the disk in the drive may now be another one.
  virtual void change_disk(const char* wanted) = 0;

  // Files by handle, in binary mode. Handles are >= 0; -1 is a failure.
  virtual int open_file(const char* path, OpenMode mode) = 0;
  // Count read, 0 at the end of the file, -1 on failure.
  virtual long read_file(int handle, void* buffer, std::size_t count) = 0;
  // Count written; less than `count` when the data did not all reach the file.
  virtual long write_file(int handle, const void* buffer, std::size_t count) = 0;
  // Cuts the file to zero length.
  virtual bool truncate_file(int handle) = 0;
  // False when data could not be written out on closing.
  virtual bool close_file(int handle) = 0;
  // Whether two open handles refer to the same file.
  virtual bool same_file(int handle_a, int handle_b) = 0;
  // The size of an open file.
  virtual bool file_size(int handle, std::uint64_t& bytes) = 0;
  virtual bool delete_file(const char* path) = 0;
  // Moves up to `count` bytes from the position of `source` to that of
  // `dest` without handing them to the caller, when the machine has a faster
  // way than reading and writing (the host's kernel between two host files);
  // both positions advance by what was moved. The count moved, 0 at the end
  // of the source, or TRANSFER_NONE when no faster way exists or this one
  // failed: the caller then goes on reading and writing from where the
  // transfer left the two files, and meets any failure itself.
  virtual long transfer(int source, int dest, std::size_t count) {
    (void)source;
    (void)dest;
    (void)count;
    return TRANSFER_NONE;
  }

  // Console.
  virtual void write_out(const char* data, std::size_t count) = 0;
  // Reads one line of standard input into `line`, without its line end.
  // Returns false when the input ended before a line feed (`line` then holds
  // what came before the end, possibly nothing).
  virtual bool read_line(std::string& line) = 0;
  // Drops input typed ahead and not yet read.
  virtual void discard_input() = 0;
  // One key without echo: 0..255, KEY_EXTENDED, or KEY_NONE at the end of input.
  virtual int read_key() = 0;

  // Environment.
  virtual bool get_env(const char* name, std::string& value) = 0;
  virtual void set_env(const char* name, const std::string& value) = 0;

  // Programs. `argv` has the program path as element 0 and a null end.
  // Both return -1 when nothing could be started, else the exit status.
  virtual int start_program(const char* path, const char* const* argv) = 0;
  // Hands the command line made of `argv` joined by blanks to the command
  // interpreter.
  virtual int run_interpreter(const char* const* argv) = 0;
  // The changes to the drives that follow are what the program `dos_path`
  // made (seen through a copy-on-write view and applied when it ended);
  // null: they are the installation's own again.
  virtual void changes_by(const char* dos_path) { (void)dos_path; }
};

}  // namespace dosinst
