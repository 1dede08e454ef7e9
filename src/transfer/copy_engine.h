// The copy engine: files copied block by block through one buffer, into a
// destination that may stay open across several sources (an XCOPY block).
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/dos.h"

namespace dosinst {

constexpr std::size_t IO_BUFFER_SIZE = 16384;
// What one transfer by the machine moves at most, so that the progress of a
// large copy is told as it goes.
constexpr std::size_t TRANSFER_CHUNK = 4u << 20;
// The longest destination path the copy engine opens.
constexpr std::size_t DEST_PATH_MAX = 200;

// How copy_file opens a destination.
enum class CopyMode {
  COPY_CREATE,  // created when missing; an existing file is cut only once the source is open
  COPY_APPEND,  // an existing file only; every write goes to its end
};

// What the engine keeps between calls: the destination it has open and the
// buffer every block passes through.
struct CopyEngine {
  int dest_handle = -1;
  std::string dest_path;  // the open destination's path, for messages about it
  std::unique_ptr<char[]> buffer{new char[IO_BUFFER_SIZE]};
};

// Copies `src_path` to `dest_dir`\`dest_name`, opened by `mode`, by the
// machine's transfer where it has one (Dos::transfer), else through
// engine.buffer. An empty `dest_name` writes to the destination already
// open. With `close_after` the destination is closed after the copy;
// otherwise it stays open for the next call. False once a failure has been
// reported, and then nothing is left open (the destination keeps what was
// written).
bool copy_file(Dos& dos, CopyEngine& engine, const char* src_path, const char* dest_dir,
               const char* dest_name, CopyMode mode, bool close_after);

// Closes the open destination, if any; false when the data did not all
// reach the disk.
bool close_destination(Dos& dos, CopyEngine& engine);

}  // namespace dosinst
