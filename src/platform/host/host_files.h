// Host files: what a path is, the names in a folder, and reading and
// writing whole buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dosinst {

// Whether `path` is a regular file (not followed when it is a link).
bool host_file_exists(const std::string& path);
// `path` absolute, links resolved; `path` itself when it cannot be.
std::string host_real_path(const std::string& path);
// Whether `path`, links followed, is a regular file.
bool regular_file(const std::string& path);

// What a host path names.
enum class HostKind { missing, directory, regular, other };
// What `path` is, links followed unless `follow` is false; missing, with
// errno set, when the host cannot tell.
HostKind host_kind(const std::string& path, bool follow = true);
// The names in the folder `dir` but "." and "..", in the host's order;
// false, with errno set, when it cannot be read.
bool host_dir_names(const std::string& dir, std::vector<std::string>& names);
// Up to `count` bytes from the start of the file `path` (one read): how many
// were read, or -1 when none could be.
long read_host_file_head(const std::string& path, void* buffer, std::size_t count);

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
// Writes `text` as the file `path`, replaced when it is there (mode 0666
// less the umask for a new one); false, with errno set, when it could not
// be written whole.
bool write_host_file(const std::string& path, const std::string& text);

// Reads or writes exactly `count` bytes at `offset` of the open file `fd`,
// again after an interruption; false, with errno set where the host said
// why, at the end of the file or when the host refused.
bool read_all_at(int fd, std::uint64_t offset, void* buffer, std::size_t count);
bool write_all_at(int fd, std::uint64_t offset, const void* data, std::size_t count);

// Whether the open file `fd` is a terminal.
bool host_is_terminal(int fd);

}  // namespace dosinst
