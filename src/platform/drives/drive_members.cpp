/*
 * Shows the members of an unpacked archive as a drive that can only be read. The constructor turns
 * flat member paths into a tree of nodes kept in one vector and linked by index, with node 0 as
 * the root. Lookups walk that tree to a node, open() binds the node to a slot number, and the
 * calls on open files take that number. copy_out() writes the same tree to a host directory, while
 * open_archive_disks() makes a drive of this kind, or an image drive, for the disks of a set.
 */
#include "platform/drives/drive_members.h"

#include <algorithm>
#include <cstring>

#include "platform/archive/set_source.h"
#include "platform/dos_names.h"
#include "platform/dos_path.h"
#include "platform/drives/drive_image.h"
#include "platform/drives/drive_local.h"
#include "platform/host/host_files.h"
#include "platform/streams/output.h"

namespace dosinst {

// Nodes keep raw pointers to the member data in `contents`, so that data must outlive the drive;
// `owner` is held for this purpose.
MemberDrive::MemberDrive(const ArchiveContents& contents, const std::string& root, const std::string& archive,
                         std::vector<std::string> labels, std::shared_ptr<const void> owner)
    : archive_(host_real_path(archive)), labels_(std::move(labels)), owner_(std::move(owner)) {
  nodes_.push_back(Node{});
  const std::string prefix = root.empty() ? root : root + "/";
  for (const ArchiveMember& m : contents.members) {
    // The slash in the prefix matters: with the root DISK1, DISK1/A.TXT becomes A.TXT, but
    // DISK10/A.TXT is passed over. A path equal to the prefix is the root itself, which is node 0
    // already.
    if (!m.path.starts_with(prefix) || m.path.size() == prefix.size()) continue;
    const std::size_t node = add_path(m.path.substr(prefix.size()), m.directory);
    if (!m.directory) nodes_[node].data = m.data.get();
  }
  // Children in byte order, so that the first match without regard to case
  // is the same whatever order the archive holds them in.
  for (Node& n : nodes_)
    std::sort(n.children.begin(), n.children.end(),
              [this](std::size_t a, std::size_t b) { return nodes_[a].name < nodes_[b].name; });
}

// The node of the relative member path `path`, its folders made on the way.
// A name that is both a file and a folder in a damaged archive keeps its
// first kind.
std::size_t MemberDrive::add_path(const std::string& path, bool directory) {
  std::size_t at = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    const std::string name =
        path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    const bool last = slash == std::string::npos;
    // The size of the vector means "not found" and is also the index the new node will get.
    // Indices are used because push_back may move the nodes.
    std::size_t next = nodes_.size();
    for (const std::size_t c : nodes_[at].children)
      if (nodes_[c].name == name) next = c;
    if (next == nodes_.size()) {
      // A part before the last must be a folder, whatever `directory` says: A/B.TXT makes the
      // folder A, then the file B.TXT.
      nodes_.push_back(Node{name, !last || directory, nullptr, {}});
      nodes_[at].children.push_back(next);
    }
    if (last) return next;
    at = next;
    start = slash + 1;
  }
}

// Returns the node index, or -1. An exact match wins over one that differs in case, and the cut
// form of the asked name is tried last. Stored names are compared whole.
long MemberDrive::child(std::size_t dir, const std::string& name) const {
  const Node& d = nodes_[dir];
  for (const std::size_t c : d.children)
    if (nodes_[c].name == name) return static_cast<long>(c);
  for (const std::size_t c : d.children)
    if (dos_equal_nocase(nodes_[c].name, name)) return static_cast<long>(c);
  const std::string cut = dos_cut_name(name);
  if (cut != name)
    for (const std::size_t c : d.children)
      if (dos_equal_nocase(nodes_[c].name, cut)) return static_cast<long>(c);
  return -1;
}

long MemberDrive::find(const DriveParts& parts) const {
  long at = 0;
  for (const std::string& part : parts) {
    // A damaged archive can leave children under a file node; this test keeps them out of reach.
    // With no parts at all the result is the root.
    if (!nodes_[static_cast<std::size_t>(at)].directory) return -1;
    at = child(static_cast<std::size_t>(at), part);
    if (at < 0) return -1;
  }
  return at;
}

bool MemberDrive::resolve(const DriveParts& parts, DriveParts& matched) {
  matched.clear();
  long at = 0;
  for (const std::string& part : parts) {
    // Once a part is missing, `at` stays -1, so the remaining parts are only cut to DOS form and
    // the call still succeeds.
    if (at >= 0 && nodes_[static_cast<std::size_t>(at)].directory)
      at = child(static_cast<std::size_t>(at), part);
    else at = -1;
    matched.push_back(at >= 0 ? nodes_[static_cast<std::size_t>(at)].name : dos_cut_name(part));
  }
  return true;
}

bool MemberDrive::is_dir(const DriveParts& parts) {
  const long node = find(parts);
  return node >= 0 && nodes_[static_cast<std::size_t>(node)].directory;
}

int MemberDrive::open(const DriveParts& parts, OpenMode mode) {
  if (mode != OpenMode::read) return -1;
  const long node = find(parts);
  if (node < 0 || nodes_[static_cast<std::size_t>(node)].directory) return -1;
  // The lowest closed slot is used again, so a file number may return after close().
  std::size_t slot = 0;
  while (slot < files_.size() && files_[slot].open) ++slot;
  if (slot == files_.size()) files_.emplace_back();
  files_[slot] = OpenMember{static_cast<std::size_t>(node), 0, true};
  return static_cast<int>(slot);
}

// The pointer holds only until open() next grows files_.
MemberDrive::OpenMember* MemberDrive::file_of(int file) {
  if (file < 0 || static_cast<std::size_t>(file) >= files_.size()) return nullptr;
  OpenMember& open = files_[static_cast<std::size_t>(file)];
  return open.open ? &open : nullptr;
}

long MemberDrive::read(int file, void* buffer, std::size_t count) {
  OpenMember* open = file_of(file);
  if (open == nullptr) return -1;
  MemberStore* data = nodes_[open->node].data;
  const std::uint64_t size = data == nullptr ? 0 : data->size();
  // The min keeps the subtraction from wrapping. With size 100, offset 90 and count 50, 10 bytes
  // are read; at the end the result is 0.
  const std::uint64_t left = size - std::min(size, open->offset);
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, count));
  // A member without data has n equal to 0, so the null pointer is not used. A failed read leaves
  // the offset where it was.
  if (n > 0 && !data->read_at(open->offset, buffer, n)) return -1;
  open->offset += n;
  return static_cast<long>(n);
}

bool MemberDrive::close(int file) {
  OpenMember* open = file_of(file);
  if (open == nullptr) return false;
  *open = OpenMember{};
  return true;
}

bool MemberDrive::identity(int file, FileIdentity& out) {
  OpenMember* open = file_of(file);
  if (open == nullptr) return false;
  // Built from the drive's address and the node, not the slot, so opening one member twice gives
  // equal identities.
  out = FileIdentity{2, reinterpret_cast<std::uintptr_t>(this), open->node, 0};
  return true;
}

bool MemberDrive::file_size(int file, std::uint64_t& bytes) {
  OpenMember* open = file_of(file);
  if (open == nullptr) return false;
  const MemberStore* data = nodes_[open->node].data;
  bytes = data == nullptr ? 0 : data->size();
  return true;
}

// `at` is the target path shared by the whole recursion; each pass pops what it pushed, even on
// failure.
bool MemberDrive::copy_node(std::size_t node, Drive& to, DriveParts& at, std::string& error) {
  for (const std::size_t c : nodes_[node].children) {
    at.push_back(nodes_[c].name);
    bool copied = true;
    if (nodes_[c].directory) {
      // A folder that is already there is accepted and filled.
      copied = (to.make_dir(at) || to.is_dir(at)) && copy_node(c, to, at, error);
    } else if (drive_file_present(to, at)) {
      // Two long names that DOS cuts alike: the first is kept.
    } else {
      const int out = to.open(at, OpenMode::write_create);
      copied = out >= 0;
      MemberStore* data = nodes_[c].data;
      char buffer[1 << 14];
      // A member of 40000 bytes goes in pieces of 16384, 16384 and 7232; one without data becomes
      // an empty file.
      for (std::uint64_t offset = 0; copied && data != nullptr && offset < data->size();) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer, data->size() - offset));
        copied = data->read_at(offset, buffer, n) && to.write(out, buffer, n) == static_cast<long>(n);
        offset += n;
      }
      // close() stands first so that it runs even after a failed copy, and its own failure counts
      // too.
      if (out >= 0) copied = to.close(out) && copied;
    }
    // The innermost message is kept as the recursion unwinds.
    if (!copied && error.empty()) error = "cannot copy the member '" + nodes_[c].name + "'";
    at.pop_back();
    if (!copied) return false;
  }
  return true;
}

bool MemberDrive::copy_out(const std::string& dir, std::string& error) {
  std::unique_ptr<LocalDrive> to = LocalDrive::open(dir, error);
  if (to == nullptr) return false;
  DriveParts at;
  return copy_node(0, *to, at, error);
}

// Drives are appended to `out`; those added before a failure remain there.
bool open_archive_disks(const std::string& path, std::vector<OpenedDisk>& out, std::string& error) {
  // Shared by the drives made below, which keeps the members alive after this function returns.
  auto set = std::make_shared<FoundSet>();
  if (!find_set_at(path, ArchiveLimits(), *set, error)) return false;
  for (const FoundDisk& disk : set->disks) {
    // With several disks, DISK2 in a.zip is named a.zip/DISK2; a single disk has just the path.
    const std::string name = set->layout.shape == SetShape::one_disk ? path : path + "/" + disk.name;
    if (disk.folder) {
      const std::string& root = set->layout.shape == SetShape::one_disk ? set->layout.root : disk.name;
      out.push_back({std::make_unique<MemberDrive>(set->contents, root, path, disk.labels, set), name});
      continue;
    }
    for (ArchiveMember& m : set->contents.members) {
      if (m.path != disk.name || !m.data) continue;
      // Receives the reason from whichever of the two opening steps fails.
      std::string why;
      std::unique_ptr<ImageSource> source = open_image_member(*m.data, why);
      std::unique_ptr<ImageDrive> drive =
          source ? ImageDrive::open_source(std::move(source), path, set, why) : nullptr;
      if (drive == nullptr) {
        error = "'" + path + "', member '" + shown(disk.name) + "': " + why;
        return false;
      }
      out.push_back({std::move(drive), name});
      break;
    }
  }
  return true;
}

}  // namespace dosinst
