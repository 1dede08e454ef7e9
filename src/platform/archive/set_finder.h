// Finding the disks of a set among the entries of a folder or an archive,
// and their order. Pure: the caller lists the entries and tells which files
// are disk images (by their content, image_format.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dosinst {

// Natural name order: runs of digits compare by their value, everything
// else without regard to ASCII case ("DISK2" before "disk10"); names that
// compare equal so are ordered by their bytes.
bool natural_less(std::string_view a, std::string_view b);

// The number of a disk named like one: "DISK1", "disk_2.img", "Disk 3.ima",
// "game-disk10.imd" (the word "disk", blanks, "_", "-" or "." and digits at
// the end of the name before its extension). -1 for any other name.
long disk_number(std::string_view name);

struct SetEntry {
  std::string path;  // relative, components joined by "/"
  bool directory = false;
  bool image = false;  // a file whose content is a disk image
};

enum class SetShape { images, folders, one_disk };

struct SetLayout {
  SetShape shape = SetShape::one_disk;
  std::vector<std::string> disks;  // the images or folders, in the set's order
  std::string root;                // of one disk: the folder that is its root ("" for the whole)
};

// The set among `entries`:
// 1. folders and images named like disks (disk_number), at the shallowest
//    depth where there are any, ordered by their numbers (then by natural
//    order);
// 2. else disk images of any name at the shallowest depth, in natural order;
// 3. else, when `one_disk` allows it, the whole as one disk, whose root is
//    the one folder that holds everything, if there is one.
// Disks of 1. or 2. in more than one folder, two disks of one number, or
// one name listed twice are ambiguous. False with
// `error` saying why when no set is found.
bool find_set(const std::vector<SetEntry>& entries, bool one_disk, SetLayout& out, std::string& error);

}  // namespace dosinst
