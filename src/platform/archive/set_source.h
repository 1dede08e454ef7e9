// The set at a host path, as `--set PATH` finds it: a folder searched for
// disk folders and images, or an archive, or one image. Each disk with its
// labels, for the listing and for the drive kinds that serve them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/archive/archive_reader.h"
#include "platform/archive/set_finder.h"
#include "platform/fat/image_source.h"
#include "platform/images/image_format.h"

namespace dosinst {

// The format of the bytes of `source`, told by content.
ImageFormat image_format_of(ImageSource& source);

// Opens the image file `path` for the FAT reader: a raw image read in place
// (ImageFile), an ImageDisk or TeleDisk image read whole and decoded. Null
// with `error` saying why for a file of another format or one that does not
// decode. `format` tells which it was.
std::unique_ptr<ImageSource> open_image_file(const std::string& path, ImageFormat& format,
                                             std::string& error);

// The same for an archive member; a raw member is served by its store
// (which must outlive the result).
std::unique_ptr<ImageSource> open_image_member(MemberStore& store, std::string& error);

// Folders below a `--set` folder that are searched, and entries looked at.
constexpr int SET_SEARCH_DEPTH = 3;
constexpr std::size_t SET_SEARCH_ENTRIES = 10000;

struct FoundDisk {
  std::string name;  // the folder or image: a host path, or the member's path in the archive
  bool folder = false;
  std::vector<std::string> labels;  // as the label search reports them; none for a folder
};

struct FoundSet {
  std::string path;          // as given
  bool archive = false;      // the disks are members of the archive at `path`
  SetLayout layout;          // how they lie
  ArchiveContents contents;  // of an archive: its members, read
  std::vector<FoundDisk> disks;
};

// Finds the set at `path`. False with `error` (naming the path, and the
// member of an archive) when nothing can be read or no disk is found.
bool find_set_at(const std::string& path, const ArchiveLimits& limits, FoundSet& out, std::string& error);

// The lines of `--set PATH --list`: one a disk, its number, its name and its
// labels ("1  DISK1.IMG  DISK 1"; "(no label)" when it has none), control
// characters shown as '?'.
std::vector<std::string> set_listing(const FoundSet& set);

}  // namespace dosinst
