// Whole host files: their digest, a copy kept aside and put back.
#pragma once

#include <cstdint>
#include <string>

namespace dosinst {

// Whether `path` is a regular file (not followed when it is a link).
bool host_file_exists(const std::string& path);
// The SHA-256 of the file `path` and its size; false when it cannot be read.
bool hash_host_file(const std::string& path, std::string& hex, std::uint64_t& bytes);
// Copies the file `from` to `to` (created or emptied), with its permission
// bits; false, with `to` removed, when the copy did not complete.
bool copy_host_file(const std::string& from, const std::string& to);

}  // namespace dosinst
