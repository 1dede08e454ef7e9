// Whole host files: their digest, a copy kept aside and put back, and
// writing a whole buffer to a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace dosinst {

// Whether `path` is a regular file (not followed when it is a link).
bool host_file_exists(const std::string& path);
// Whether `path`, links followed, is a regular file.
bool regular_file(const std::string& path);
// The SHA-256 of the file `path` and its size; false when it cannot be read.
bool hash_host_file(const std::string& path, std::string& hex, std::uint64_t& bytes);
// Copies the file `from` to `to` (created or emptied), with its permission
// bits; false, with `to` removed, when the copy did not complete.
bool copy_host_file(const std::string& from, const std::string& to);
// Copies the file `from` to `to` (created or emptied) readable by its owner
// alone (0600), whatever `from` allows; `mode` receives from's permission
// bits. False, with `to` removed, when the copy did not complete.
bool copy_host_file_private(const std::string& from, const std::string& to, unsigned& mode);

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
