// The copy engine, and COPY and XCOPY.
#pragma once

#include <cstddef>

#include "engine/run_state.h"

namespace dosinst {

// How copy_file opens a destination.
enum copy_mode {
  COPY_CREATE,  // created when missing; an existing file is cut only once the source is open
  COPY_APPEND,  // an existing file only; every write goes to its end
};

// Field widths of COPY and XCOPY lines.
constexpr std::size_t COPY_NAME_MAX = 99;     // COPY's file name
constexpr std::size_t XCOPY_DEST_MAX = 19;    // XCOPY's destination name
constexpr std::size_t XCOPY_SOURCE_MAX = 255;  // a part's source

// Copies `src_path` to `dest_dir`\`dest_name`, opened by `mode`, through
// run.io_buffer. An empty `dest_name` writes to the destination already
// open in run.dest_handle. With `close_after` the destination is closed
// after the copy; otherwise it stays open for the next call. 0 on success;
// -1 once the failure has been reported, and then nothing is left open
// (the destination keeps what was written).
short copy_file(RunState& run, const char* src_path, const char* dest_dir, const char* dest_name, copy_mode mode,
                bool close_after);

// Closes run.dest_handle if it is open; false when the data did not all
// reach the disk.
bool close_destination(RunState& run);

Outcome handle_copy(RunState& run, const char* parameters, long line);
Outcome handle_xcopy(RunState& run, const char* parameters, long line);

}  // namespace dosinst
