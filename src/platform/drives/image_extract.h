// The files of a disk image as a host folder, for a program that runs on the
// host while the image is in the disk drive.
#pragma once

#include <string>

#include "platform/fat/fat_volume.h"

namespace dosinst {

// Directories below the root that are copied at most: a directory entry of
// a damaged volume may lead back to one of its ancestors.
constexpr int EXTRACT_DEPTH_MAX = 16;

// Copies the files and directories of `volume` into the existing host
// directory `dir`, under their 8.3 names. A file whose clusters cannot be
// followed is left out, and so is a directory that is one of its own
// ancestors or lies deeper than EXTRACT_DEPTH_MAX, and a file or directory
// whose chain reaches a cluster already copied (directories that share
// clusters would otherwise be copied again and again), and an entry whose
// name DOS could not have made. Every entry is made by descriptor in the
// directory above it. False, with `error` set, when the host refused a file
// or directory, or when the copy would hold more than the image's size.
bool extract_volume(FatVolume& volume, const std::string& dir, std::string& error);

// Removes the host directory `dir` and everything in it.
void remove_extracted(const std::string& dir);

}  // namespace dosinst
