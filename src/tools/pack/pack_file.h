// Packing one host file into another.
#pragma once

#include <string>

namespace dosinst {

// The output name for `input` when none is given: the extension of its last
// component replaced by .PAK, or .pak when the name has small letters and
// no capitals.
std::string packed_name(const std::string& input);

enum class PackOutcome {
  packed,
  refused,  // `output` is a link or not a regular file: it is left as it is
  failed,   // a file cannot be read or written, or `output` is `input` itself
};

// Packs `input`, a regular file, into `output`, which is written whole or not
// at all (a new file beside it takes its place at the end). Unless packed,
// `error` names the fault in one line.
PackOutcome pack_file(const std::string& input, const std::string& output, std::string& error);

}  // namespace dosinst
