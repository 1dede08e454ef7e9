// An archive's members as the entries the set finder looks at.
#pragma once

#include <vector>

#include "platform/archive/archive_reader.h"
#include "platform/archive/set_finder.h"

namespace dosinst {

// The members of `contents`, with the folders their paths imply and each
// file whose content is a raw, ImageDisk or TeleDisk image marked as one.
std::vector<SetEntry> set_entries(const ArchiveContents& contents);

// How the archive's disks are laid out: an ISO 9660 image is one disk;
// otherwise find_set with one disk as the last choice.
bool archive_layout(const ArchiveContents& contents, SetLayout& out, std::string& error);

}  // namespace dosinst
