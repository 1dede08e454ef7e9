// Short (8.3) names as a FAT directory entry holds them: 11 bytes, name and
// extension padded with blanks.
#pragma once

#include <cstdint>
#include <string>

namespace dosinst {

// The name.extension form a DOS directory search reports: the first 8 bytes
// without trailing blanks, then "." and the last 3 without trailing blanks
// when those are not all blanks ("DISK 1     " reads "DISK 1", "INSTALLDISK"
// reads "INSTALLD.ISK"). A first byte 0x05 stands for 0xE5.
std::string fat_search_form(const std::uint8_t raw[11]);

// The 11-byte form of a path component, cut as DOS cuts a name (the part
// before the first dot to 8 characters, the rest to 3) and upper-cased.
// False for a component that can name no entry: empty, or "." or "..".
bool fat_short_name(const std::string& component, std::uint8_t out[11]);

// Whether two 11-byte names are equal without regard to the case of ASCII letters.
bool fat_names_equal(const std::uint8_t a[11], const std::uint8_t b[11]);

}  // namespace dosinst
