// Packing one host file into another.
#pragma once

#include <string>

namespace dosinst {

// The output name for `input` when none is given: the extension of its last
// component replaced by .PAK, or .pak when the name has small letters and
// no capitals.
std::string packed_name(const std::string& input);

// Packs `input` into `output`, which is written whole or not at all (a new
// file beside it takes its place at the end). False, with `error` naming the
// fault in one line, when a file cannot be read or written, or when `output`
// is `input` itself.
bool pack_file(const std::string& input, const std::string& output, std::string& error);

}  // namespace dosinst
