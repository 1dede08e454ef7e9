/*
 * Converts archive members to set entries and lets find_set work out the disk layout from them.
 * File contents are probed as well as paths, so a disk image is recognized whatever its name.
 */
#include "platform/archive/archive_set.h"

#include <algorithm>
#include <set>
#include <string>

#include "platform/images/image_format.h"

namespace dosinst {

namespace {

bool is_disk_image(MemberStore& data) {
  // A file shorter than the probe length is judged by all the bytes it has.
  std::vector<std::uint8_t> head(
      static_cast<std::size_t>(std::min<std::uint64_t>(data.size(), IMAGE_FORMAT_HEAD_BYTES)));
  if (!data.read_at(0, head.data(), head.size())) return false;
  const ImageFormat format = detect_image_format(head.data(), head.size(), data.size());
  return format == ImageFormat::raw || format == ImageFormat::imd || format == ImageFormat::td0;
}

}  // namespace

std::vector<SetEntry> set_entries(const ArchiveContents& contents) {
  std::vector<SetEntry> out;
  std::set<std::string> folders;
  for (const ArchiveMember& m : contents.members) {
    // For "a/b/c.img" this adds "a", then "a/b", before the file itself; the set keeps a folder
    // from being listed twice.
    for (std::size_t slash = m.path.find('/'); slash != std::string::npos;
         slash = m.path.find('/', slash + 1))
      if (folders.insert(m.path.substr(0, slash)).second)
        out.push_back({m.path.substr(0, slash), true, false});
    if (m.directory) {
      if (folders.insert(m.path).second) out.push_back({m.path, true, false});
    } else {
      out.push_back({m.path, false, is_disk_image(*m.data)});
    }
  }
  return out;
}

bool archive_layout(const ArchiveContents& contents, SetLayout& out, std::string& error) {
  // The default layout stands for one disk, so find_set is not consulted.
  if (contents.iso9660) {
    out = SetLayout();
    return true;
  }
  return find_set(set_entries(contents), true, out, error);
}

}  // namespace dosinst
