#include "tools/check/packed_end.h"

#include <sys/types.h>

#include <cstdio>

#include "tools/pack/packed_check.h"

namespace dosinst {

namespace {

// A Dos file read as a C stream, so that the packer's check reads it
// through the drive it is on.
struct DosFile {
  Dos& dos;
  int handle;
};

ssize_t read_dos_file(void* cookie, char* buffer, std::size_t size) {
  auto* file = static_cast<DosFile*>(cookie);
  return file->dos.read_file(file->handle, buffer, size);
}

}  // namespace

PackedEnd packed_end(Dos& dos, const char* path) {
  DosFile file{dos, dos.open_file(path, OpenMode::read)};
  if (file.handle < 0) return {};
  cookie_io_functions_t io{};
  io.read = read_dos_file;
  PackedEnd end;
  if (std::FILE* in = fopencookie(&file, "r", io)) {
    const PackedCheck check = check_packed(in);
    std::fclose(in);
    end = PackedEnd{check.cut, check.cut_have, check.cut_want};
  }
  dos.close_file(file.handle);
  return end;
}

}  // namespace dosinst
