// The DOS machine with a log of what the installation does to the drives:
// every directory made, file written or deleted and program started is a
// line of the run log, and every file about to be replaced, appended to or
// deleted is first kept whole in the store of kept files, so that the
// installation can be taken back. Files are kept and read through their
// drives, whatever kind of drive they lie on; each line names the file by
// its full DOS path as the drive holds it ("at") and, where the drive is a
// host folder, by its host path ("host").
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/forwarding_dos.h"
#include "platform/host/digest_behind.h"
#include "platform/host/run_log.h"
#include "platform/log/sha256.h"
#include "platform/machine/dos_machine.h"

namespace dosinst {

class LoggingDos : public ForwardingDos {
 public:
  // `machine`, `kept` (where the kept files go: the log's folder) and `log`
  // must outlive this machine.
  LoggingDos(DosMachine& machine, Drive& kept, RunLog& log)
      : ForwardingDos(machine), machine_(machine), kept_(kept), log_(log) {}

  bool make_dir(const char* path) override;
  bool remove_dir(const char* path) override;
  int open_file(const char* path, OpenMode mode) override;
  long write_file(int handle, const void* buffer, std::size_t count) override;
  bool truncate_file(int handle) override;
  long transfer(int source, int dest, std::size_t count) override;
  bool close_file(int handle) override;
  bool delete_file(const char* path) override;
  int start_program(const char* path, const char* const* argv) override;
  int run_interpreter(const char* const* argv) override;
  void file_written(const char* path) override;
  // The lines that follow carry `"by": dos_path` (none for null).
  void changes_by(const char* dos_path) override;

 private:
  // Where a DOS path lies: its drive, its components as the drive holds
  // them, the full DOS path of those and the host path (empty when the
  // drive has none).
  struct Place {
    Drive* drive = nullptr;
    DriveParts parts;
    std::string at;
    std::string host;
  };
  Place place_of(const char* dos_path);
  JsonObject event_of(const char* name, const char* dos_path, const Place& place);
  struct Written {
    std::string dos;
    Place place;
    bool existed = false;
    bool append = false;
    // The digest of every byte written through the handle, while those are
    // the whole file (a new file, or one cut to nothing, written only
    // through the handle); null once they are not, and the file is then
    // read again at its close.
    std::shared_ptr<Sha256> digest;
    std::uint64_t bytes = 0;
    // Hashing what the kernel copied into the file, behind the copy.
    std::shared_ptr<DigestBehind> behind;
  };
  // Waits for the digest of the kernel's copies, if any: the digest goes
  // where a byte of them could not be hashed.
  static void settle(Written& w);
  // Drops the digests of the handles that write `place`'s file; whether
  // there was any such handle.
  bool drop_digests(const Place& place);
  // Keeps the file of `place` in the store, readable by its owner alone;
  // its name there in `kept`, its own attributes (the host's permission
  // bits, owner and time) in `attributes` where its drive has them. False
  // when it could not be kept whole.
  bool keep(const Place& place, std::string& kept, KeptAttributes& attributes);
  void program_starting(const char* path, const char* const* argv, const char* mode);
  void program_event(const char* path, const char* const* argv, const char* mode, int status);
  DosMachine& machine_;
  Drive& kept_;
  RunLog& log_;
  std::map<int, Written> written_;
  int kept_count_ = 0;
  std::string by_;  // the program whose changes are being applied, empty for the script's own
};

}  // namespace dosinst
