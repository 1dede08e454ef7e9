#include "transfer/copy_engine.h"

#include <cstring>
#include <string>

#include "platform/streams/output.h"
#include "transfer/copy_report.h"

namespace dosinst {

namespace {

// The end of a failed copy: nothing stays open.
bool copy_failed(Dos& dos, CopyEngine& engine, int source) {
  if (source >= 0) dos.close_file(source);
  close_destination(dos, engine);
  return false;
}

}  // namespace

bool close_destination(Dos& dos, CopyEngine& engine) {
  if (engine.dest_handle < 0) return true;
  const bool closed = dos.close_file(engine.dest_handle);
  engine.dest_handle = -1;
  return closed;
}

namespace {

bool copy_open_source(Dos& dos, CopyEngine& engine, int source, const char* src_path, bool new_destination,
                      CopyMode mode, bool close_after);

}  // namespace

bool copy_file(Dos& dos, CopyEngine& engine, const char* src_path, const char* dest_dir,
               const char* dest_name, CopyMode mode, bool close_after) {
  const bool new_destination = dest_name[0] != '\0';
  if (new_destination) {
    if (std::strlen(dest_dir) + 1 + std::strlen(dest_name) > DEST_PATH_MAX) {
      say(dos, "\n    File <%s\\%s> open error (write)\n", dest_dir, dest_name);
      return false;
    }
    close_destination(dos, engine);
    engine.dest_path = std::string(dest_dir) + "\\" + dest_name;
    engine.dest_handle =
        dos.open_file(engine.dest_path.c_str(),
                      mode == CopyMode::COPY_APPEND ? OpenMode::write_append : OpenMode::write_create);
  }
  if (engine.dest_handle < 0) {
    say(dos, "\n    File <%s> open error (write)\n", engine.dest_path.c_str());
    return false;
  }

  const int source = dos.open_file(src_path, OpenMode::read);
  if (source < 0) {
    say(dos, "\n    File <%s> open error (read)\n", src_path);
    return copy_failed(dos, engine, source);
  }
  try {
    return copy_open_source(dos, engine, source, src_path, new_destination, mode, close_after);
  } catch (...) {
    // Memory that ran out leaves no source open; the run stops.
    dos.close_file(source);
    throw;
  }
}

namespace {

// The whole copy by the machine's own transfer, in chunks so that the
// progress goes on: true when it reached the end of the source. False when
// the machine has no such way, or it stopped short (a failure, or the end of
// a file the kernel would not copy): the blocks then go on from `done`, and
// meet the failure, if any, themselves. `size` is the source's as the copy
// started (0: unknown).
bool transfer_fast(Dos& dos, CopyEngine& engine, int source, std::uint64_t size, std::uint64_t& done) {
  for (;;) {
    const long moved = dos.transfer(source, engine.dest_handle, TRANSFER_CHUNK);
    if (moved == TRANSFER_NONE) return false;
    // Some kernels copy nothing of a file whose size they do not know: an
    // end at the first call is confirmed by a read.
    if (moved == 0) return done > 0;
    done += static_cast<std::uint64_t>(moved);
    dos.copy_progress(done);
    // A short move that reaches the size is the last one, as a short block
    // is: no call after it.
    if (size > 0 && done >= size && static_cast<std::size_t>(moved) < TRANSFER_CHUNK) return true;
  }
}

bool copy_open_source(Dos& dos, CopyEngine& engine, int source, const char* src_path, bool new_destination,
                      CopyMode mode, bool close_after) {
  // Writing a file into itself would destroy it (or, appending, never end).
  if (dos.same_file(source, engine.dest_handle)) {
    say(dos, "\n    File <%s> open error (write)\n", engine.dest_path.c_str());
    return copy_failed(dos, engine, source);
  }
  if (new_destination && mode == CopyMode::COPY_CREATE && !dos.truncate_file(engine.dest_handle)) {
    say(dos, "\n    File <%s> open error (write)\n", engine.dest_path.c_str());
    return copy_failed(dos, engine, source);
  }

  say(dos, "Copy %s -> %s ... ", src_path, new_destination ? engine.dest_path.c_str() : "append");
  const CopyReport report(dos, source);
  std::uint64_t done = 0;
  if (!transfer_fast(dos, engine, source, report.size(), done)) {
    char* const buffer = engine.buffer.get();
    for (;;) {
      const long got = dos.read_file(source, buffer, IO_BUFFER_SIZE);
      if (got < 0) {
        say(dos, "\n    File <%s> read error\n", src_path);
        return copy_failed(dos, engine, source);
      }
      if (got == 0) break;
      done += static_cast<std::uint64_t>(got);
      dos.copy_progress(done);
      if (dos.write_file(engine.dest_handle, buffer, static_cast<std::size_t>(got)) != got) {
        say(dos, "\n    !!! Write error\n");
        return copy_failed(dos, engine, source);
      }
      // A short block is the last one: no read after it.
      if (static_cast<std::size_t>(got) < IO_BUFFER_SIZE) break;
    }
  }
  dos.close_file(source);
  if (close_after && !close_destination(dos, engine)) {
    say(dos, "\n    !!! Write error\n");
    return false;
  }
  say(dos, "complete\n");
  return true;
}

}  // namespace

}  // namespace dosinst
