// Host files: what a path is, and writing a whole buffer to a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace dosinst {

// Whether `path` is a regular file (not followed when it is a link).
bool host_file_exists(const std::string& path);
// `path` absolute, links resolved; `path` itself when it cannot be.
std::string host_real_path(const std::string& path);
// Whether `path`, links followed, is a regular file.
bool regular_file(const std::string& path);

// How reading a whole file ended.
enum class WholeRead { done, cannot_open, directory, not_regular, too_large, failed };
// Reads the file `path` (links followed) into `text`. Only a regular file is
// read: a directory, a FIFO or a device is refused before any byte is read,
// so that nothing waits for a writer or reads without end; so is a file of
// more than `cap` bytes.
WholeRead read_regular_file(const std::string& path, std::size_t cap, std::string& text);
// Writes all `count` bytes of `data` to the open file `fd`, again after an
// interruption, and waiting when `fd` is non-blocking; false, with errno
// set, when the host refused a write.
bool write_all(int fd, const char* data, std::size_t count);

}  // namespace dosinst
