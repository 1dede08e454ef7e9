/*
 * Keeps a drive's files and directories as nodes in one sorted map. A call with a path turns it
 * into a key with key_of() and looks that up. open() stores the key in a handle slot, and later
 * calls on that number go through handle() and find the node again by its key. The staged failures
 * and `read_only` are consulted along the way. One counter, `next_id_`, supplies both the node ids
 * and the times of writes.
 */
#include "support/memory_drive.h"

#include <algorithm>
#include <cstring>

#include "platform/dos_names.h"
#include "platform/dos_path.h"

namespace dosinst::testing {

namespace {

std::string join(const DriveParts& parts, std::size_t count) {
  std::string key;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) key += '\\';
    key += parts[i];
  }
  return key;
}

}  // namespace

// As on a host folder: a component's whole name, else its 8.3 cut.
bool MemoryDrive::resolve(const DriveParts& parts, DriveParts& matched) {
  matched.clear();
  for (const auto& part : parts) {
    std::string name = dos_upper(part);
    // The lookup builds on the names matched so far, so a cut parent directory is also cut in the
    // keys of what lies below it.
    const std::string whole = matched.empty() ? name : join(matched, matched.size()) + '\\' + name;
    if (nodes.count(whole) == 0) name = dos_cut_name(name);
    matched.push_back(name);
  }
  // A missing entry is no failure here: it still gets a key, and the callers check `nodes`
  // themselves.
  return true;
}

std::string MemoryDrive::key_of(const DriveParts& parts) {
  DriveParts matched;
  resolve(parts, matched);
  return join(matched, matched.size());
}

bool MemoryDrive::parent_dir(const std::string& key) {
  const std::size_t cut = key.rfind('\\');
  // Without a backslash the entry lies in the root, which exists without a node.
  if (cut == std::string::npos) return true;
  const auto parent = nodes.find(key.substr(0, cut));
  return parent != nodes.end() && parent->second.dir;
}

void MemoryDrive::put_dir(const std::string& key) {
  // Each round takes the key up to the next backslash: A\B\C makes A, then A\B, then the whole
  // key, as substr() with npos takes everything.
  for (std::size_t at = 0; at != std::string::npos;) {
    at = key.find('\\', at + 1);
    Node& node = nodes[key.substr(0, at)];
    node.dir = true;
    // Id 0 marks a node just made; a directory that was there keeps its id.
    if (node.id == 0) node.id = next_id_++;
  }
}

void MemoryDrive::put_file(const std::string& key, const std::string& data) {
  const std::size_t cut = key.rfind('\\');
  if (cut != std::string::npos) put_dir(key.substr(0, cut));
  Node& node = nodes[key];
  // Replacing the whole node gives an existing file a new id as well, and resets its attributes
  // and time.
  node = Node{false, data, 0644, next_id_++};
}

int MemoryDrive::open_files() const {
  return static_cast<int>(
      std::count_if(handles_.begin(), handles_.end(), [](const Handle& h) { return h.open; }));
}

bool MemoryDrive::is_dir(const DriveParts& parts) {
  const std::string key = key_of(parts);
  if (key.empty()) return true;
  const auto it = nodes.find(key);
  return it != nodes.end() && it->second.dir;
}

// Gives null for a number that is out of range or closed. The pointer goes into `handles_`, so it
// must not be kept across an open(), which may grow the vector.
MemoryDrive::Handle* MemoryDrive::handle(int file) {
  if (file < 0 || static_cast<std::size_t>(file) >= handles_.size()) return nullptr;
  Handle& h = handles_[static_cast<std::size_t>(file)];
  return h.open ? &h : nullptr;
}

int MemoryDrive::open(const DriveParts& parts, OpenMode mode) {
  const std::string key = key_of(parts);
  if (key.empty() || fail_open.count(key) != 0) return -1;
  if (mode != OpenMode::read && read_only) return -1;
  const auto it = nodes.find(key);
  if (it != nodes.end() && it->second.dir) return -1;
  if (it == nodes.end()) {
    // A missing file is made just for write_create, and its parent must already exist. An existing
    // file keeps its contents in any mode; emptying it takes truncate().
    if (mode != OpenMode::write_create || !dos_name_creatable(parts.back()) || !parent_dir(key)) return -1;
    nodes[key] = Node{false, {}, 0644, next_id_++};
  }
  Handle h;
  h.open = true;
  h.key = key;
  h.append = mode == OpenMode::write_append;
  h.writable = mode != OpenMode::read;
  // The lowest closed slot is used again: with 0 and 1 open, closing 0 makes the next open return
  // 0.
  std::size_t slot = 0;
  while (slot < handles_.size() && handles_[slot].open) ++slot;
  if (slot == handles_.size()) handles_.emplace_back();
  handles_[slot] = h;
  return static_cast<int>(slot);
}

long MemoryDrive::read(int file, void* buffer, std::size_t count) {
  Handle* h = handle(file);
  // A handle opened for writing cannot be read.
  if (h == nullptr || h->writable) return -1;
  const std::string& data = nodes[h->key].data;
  const std::size_t n = h->pos >= data.size() ? 0 : std::min(count, data.size() - h->pos);
  const auto limit = fail_read_after.find(h->key);
  // `n` is already cut to the end of the file. With a limit of 100, reads of 64 bytes succeed
  // once; the second would make 128 and fails, leaving position and total as they were. The total
  // belongs to the handle, so a new open starts from 0.
  if (limit != fail_read_after.end() && h->read_total + static_cast<long>(n) > limit->second) return -1;
  std::memcpy(buffer, data.data() + h->pos, n);
  h->pos += n;
  h->read_total += static_cast<long>(n);
  return static_cast<long>(n);
}

long MemoryDrive::write(int file, const void* buffer, std::size_t count) {
  Handle* h = handle(file);
  if (h == nullptr || !h->writable) return -1;
  std::string& data = nodes[h->key].data;
  // The end is looked up at each write, so data added through another handle is not overwritten.
  if (h->append) h->pos = data.size();
  std::size_t n = count;
  if (room) {
    // With 10 bytes of room a write of 16 stores 10 and returns 10, and the next returns 0. Bytes
    // that overwrite old data use up room too.
    n = std::min<std::size_t>(n, static_cast<std::size_t>(*room));
    *room -= n;
  }
  if (data.size() < h->pos + n) data.resize(h->pos + n);
  std::memcpy(data.data() + h->pos, buffer, n);
  h->pos += n;
  nodes[h->key].modified = static_cast<std::int64_t>(next_id_++);  // a clock that only moves on
  return static_cast<long>(n);
}

bool MemoryDrive::truncate(int file) {
  Handle* h = handle(file);
  if (h == nullptr || !h->writable) return false;
  nodes[h->key].data.clear();
  return true;
}

bool MemoryDrive::close(int file) {
  Handle* h = handle(file);
  if (h == nullptr) return false;
  // The slot is freed even when a failure is staged, so open_files() no longer counts it.
  h->open = false;
  return fail_close.count(h->key) == 0;
}

bool MemoryDrive::identity(int file, FileIdentity& out) {
  Handle* h = handle(file);
  if (h == nullptr) return false;
  // The drive's address is part of the identity because ids are counted per drive and repeat on
  // another one.
  out = FileIdentity{2, reinterpret_cast<std::uintptr_t>(this), nodes[h->key].id, 0};
  return true;
}

bool MemoryDrive::file_size(int file, std::uint64_t& bytes) {
  Handle* h = handle(file);
  if (h == nullptr) return false;
  bytes = nodes[h->key].data.size();
  return true;
}

bool MemoryDrive::attributes(int file, std::uint32_t& bits) {
  Handle* h = handle(file);
  if (h == nullptr) return false;
  bits = nodes[h->key].attributes;
  return true;
}

bool MemoryDrive::set_attributes(int file, std::uint32_t bits) {
  Handle* h = handle(file);
  if (h == nullptr || read_only) return false;
  nodes[h->key].attributes = bits;
  return true;
}

bool MemoryDrive::stamp(int file, FileStamp& out) {
  Handle* h = handle(file);
  if (h == nullptr) return false;
  out = FileStamp{};
  out.written_ns = nodes[h->key].modified;
  return true;
}

bool MemoryDrive::set_stamp(int file, const FileStamp& stamp) {
  Handle* h = handle(file);
  if (h == nullptr || read_only) return false;
  nodes[h->key].modified = stamp.written_ns;
  return true;
}

bool MemoryDrive::remove(const DriveParts& parts) {
  const auto it = nodes.find(key_of(parts));
  if (read_only || it == nodes.end() || it->second.dir) return false;
  nodes.erase(it);
  return true;
}

bool MemoryDrive::make_dir(const DriveParts& parts) {
  const std::string key = key_of(parts);
  if (read_only || key.empty() || nodes.count(key) != 0 || !dos_name_creatable(parts.back())) return false;
  if (!parent_dir(key)) return false;
  Node& node = nodes[key];
  node.dir = true;
  node.id = next_id_++;
  return true;
}

bool MemoryDrive::remove_dir(const DriveParts& parts, std::string& why) {
  const std::string key = key_of(parts);
  const auto it = nodes.find(key);
  if (read_only || key.empty() || it == nodes.end() || !it->second.dir) {
    why = "no such directory";
    return false;
  }
  const auto below = nodes.lower_bound(key + '\\');
  if (below != nodes.end() && below->first.compare(0, key.size() + 1, key + '\\') == 0) {
    why = "not empty";
    return false;
  }
  nodes.erase(it);
  return true;
}

bool MemoryDrive::free_space(std::uint64_t& bytes) {
  // This is a set figure: writes don't lower it, and it is independent of `room`.
  bytes = free;
  return true;
}

}  // namespace dosinst::testing
