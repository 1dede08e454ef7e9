#include "support/memory_dos.h"

#include <algorithm>
#include <cstring>

#include "platform/dos_names.h"
#include "platform/dos_path.h"
#include "platform/streams/console_line.h"

namespace dosinst::testing {

namespace {
std::string join(const std::vector<std::string>& parts, std::size_t count) {
  std::string key;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) key += '\\';
    key += parts[i];
  }
  return key;
}
}  // namespace

MemoryDos::MemoryDos() = default;

void MemoryDos::add_drive(char letter) { drives_[drive_number(letter)]; }

int MemoryDos::add_disk(std::vector<std::string> labels) {
  disks_.emplace_back();
  disks_.back().labels = std::move(labels);
  return static_cast<int>(disks_.size()) - 1;
}

MemoryDos::Volume& MemoryDos::drive_volume(char letter) { return *volume_of(drive_number(letter)); }

MemoryDos::Volume* MemoryDos::volume_of(int drive) {
  if (drive == disk_drive_) {
    if (disks_.empty()) add_disk({});
    return &disks_[static_cast<std::size_t>(disk_in_drive)];
  }
  auto it = drives_.find(drive);
  return it == drives_.end() ? nullptr : &it->second;
}

bool MemoryDos::write_protected(const Place& place) const {
  return disk_write_protected && place.drive == disk_drive_;
}

bool MemoryDos::locate(const char* path, Place& place) {
  DosPath parsed;
  if (!split_dos_path(path, parsed)) return false;
  place.drive = parsed.drive == 0 ? disk_drive_ : parsed.drive;
  place.volume = volume_of(place.drive);
  if (place.volume == nullptr) return false;
  place.parts = apply_dos_parts(parsed.rooted ? std::vector<std::string>{} : cwd_[place.drive], parsed.parts);
  place.leaf = place.parts.empty() ? std::string{} : place.parts.back();
  // As on the host: a component's whole name, else its 8.3 cut.
  for (std::size_t i = 0; i < place.parts.size(); ++i) {
    std::string& part = place.parts[i];
    part = dos_upper(part);
    const std::string whole = i == 0 ? part : join(place.parts, i) + '\\' + part;
    if (place.volume->nodes.count(whole) == 0) part = dos_cut_name(part);
  }
  place.key = join(place.parts, place.parts.size());
  place.parent = place.parts.empty() ? "" : join(place.parts, place.parts.size() - 1);
  return true;
}

std::string MemoryDos::canonical(const std::string& path) {
  Place place;
  if (!locate(path.c_str(), place)) return path;
  return drive_prefix(static_cast<char>('A' + place.drive - 1)) + "\\" + place.key;
}

bool MemoryDos::staged(const std::set<std::string>& paths, const std::string& canonical_path) {
  return std::any_of(paths.begin(), paths.end(),
                     [&](const std::string& p) { return canonical(p) == canonical_path; });
}

void MemoryDos::put_dir(const std::string& path) {
  Place place;
  if (!locate(path.c_str(), place)) return;
  for (std::size_t i = 1; i <= place.parts.size(); ++i) place.volume->nodes[join(place.parts, i)].dir = true;
}

void MemoryDos::put_file(const std::string& path, const std::string& data) {
  Place place;
  if (!locate(path.c_str(), place)) return;
  for (std::size_t i = 1; i < place.parts.size(); ++i) place.volume->nodes[join(place.parts, i)].dir = true;
  place.volume->nodes[place.key] = Node{false, data};
}

std::optional<std::string> MemoryDos::file(const std::string& path) {
  Place place;
  if (!locate(path.c_str(), place)) return std::nullopt;
  auto it = place.volume->nodes.find(place.key);
  if (it == place.volume->nodes.end() || it->second.dir) return std::nullopt;
  return it->second.data;
}

bool MemoryDos::is_dir(const std::string& path) {
  Place place;
  if (!locate(path.c_str(), place)) return false;
  if (place.key.empty()) return true;
  auto it = place.volume->nodes.find(place.key);
  return it != place.volume->nodes.end() && it->second.dir;
}

int MemoryDos::current_drive() { return disk_drive_; }

bool MemoryDos::drive_valid(const char* letter_colon) {
  if (!has_drive_prefix(letter_colon) || !is_drive_letter(letter_colon[0])) return false;
  return volume_of(drive_number(letter_colon[0])) != nullptr;
}

bool MemoryDos::free_space(int drive, std::uint64_t& bytes) {
  Volume* volume = volume_of(drive == 0 ? disk_drive_ : drive);
  if (volume == nullptr) return false;
  bytes = volume->free;
  return true;
}

bool MemoryDos::change_dir(const char* path) {
  Place place;
  if (!locate(path, place) || !is_dir(path)) return false;
  cwd_[place.drive] = place.parts;
  return true;
}

bool MemoryDos::make_dir(const char* path) {
  Place place;
  if (!locate(path, place) || place.key.empty() || write_protected(place)) return false;
  if (place.volume->nodes.count(place.key) != 0 || !dos_name_creatable(place.leaf)) return false;
  if (!place.parent.empty()) {
    auto parent = place.volume->nodes.find(place.parent);
    if (parent == place.volume->nodes.end() || !parent->second.dir) return false;
  }
  place.volume->nodes[place.key].dir = true;
  return true;
}

bool MemoryDos::label_find_first(LabelRecord& record) {
  const Volume& volume = *volume_of(disk_drive_);
  if (volume.labels.empty()) return false;
  std::snprintf(record.name, sizeof record.name, "%s", volume.labels[0].c_str());
  return true;
}

bool MemoryDos::label_find_next(LabelRecord& record) {
  const Volume& volume = *volume_of(disk_drive_);
  if (volume.labels.size() < 2) return false;
  std::snprintf(record.name, sizeof record.name, "%s", volume.labels[1].c_str());
  return true;
}

void MemoryDos::change_disk(const char* wanted) {
  for (std::size_t i = 0; i < disks_.size(); ++i) {
    for (const auto& label : disks_[i].labels) {
      if (dos_upper(label) != dos_upper(wanted)) continue;
      disk_in_drive = static_cast<int>(i);
      cwd_[disk_drive_].clear();
      return;
    }
  }
}

MemoryDos::Handle* MemoryDos::handle(int h) {
  if (h < 0 || static_cast<std::size_t>(h) >= handles_.size() || !handles_[static_cast<std::size_t>(h)].open)
    return nullptr;
  return &handles_[static_cast<std::size_t>(h)];
}

int MemoryDos::open_file(const char* path, OpenMode mode) {
  Place place;
  if (!locate(path, place) || place.key.empty()) return -1;
  if (mode != OpenMode::read && write_protected(place)) return -1;
  const std::string canon = canonical(path);
  if (staged(fail_open, canon)) return -1;
  auto& nodes = place.volume->nodes;
  auto it = nodes.find(place.key);
  if (it != nodes.end() && it->second.dir) return -1;
  if (it == nodes.end()) {
    if (mode != OpenMode::write_create || !dos_name_creatable(place.leaf)) return -1;
    if (!place.parent.empty()) {
      auto parent = nodes.find(place.parent);
      if (parent == nodes.end() || !parent->second.dir) return -1;
    }
    nodes[place.key] = Node{};
  }
  Handle h;
  h.open = true;
  h.volume = place.volume;
  h.key = place.key;
  h.path = canon;
  h.append = mode == OpenMode::write_append;
  h.writable = mode != OpenMode::read;
  handles_.push_back(h);
  return static_cast<int>(handles_.size()) - 1;
}

long MemoryDos::read_file(int hn, void* buffer, std::size_t count) {
  Handle* h = handle(hn);
  if (h == nullptr || h->writable) return -1;
  const std::string& data = h->volume->nodes[h->key].data;
  std::size_t n = h->pos >= data.size() ? 0 : std::min(count, data.size() - h->pos);
  for (const auto& [path, limit] : fail_read_after) {
    if (canonical(path) != h->path) continue;
    if (h->read_total + static_cast<long>(n) > limit) return -1;
  }
  std::memcpy(buffer, data.data() + h->pos, n);
  h->pos += n;
  h->read_total += static_cast<long>(n);
  return static_cast<long>(n);
}

long MemoryDos::write_file(int hn, const void* buffer, std::size_t count) {
  Handle* h = handle(hn);
  if (h == nullptr || !h->writable) return -1;
  std::string& data = h->volume->nodes[h->key].data;
  if (h->append) h->pos = data.size();
  std::size_t n = count;
  if (h->volume->room) {
    n = std::min<std::size_t>(n, static_cast<std::size_t>(*h->volume->room));
    *h->volume->room -= n;
  }
  if (data.size() < h->pos + n) data.resize(h->pos + n);
  std::memcpy(data.data() + h->pos, buffer, n);
  h->pos += n;
  return static_cast<long>(n);
}

bool MemoryDos::truncate_file(int hn) {
  Handle* h = handle(hn);
  if (h == nullptr || !h->writable) return false;
  h->volume->nodes[h->key].data.clear();
  return true;
}

bool MemoryDos::close_file(int hn) {
  Handle* h = handle(hn);
  if (h == nullptr) return false;
  h->open = false;
  return !staged(fail_close, h->path);
}

bool MemoryDos::same_file(int a, int b) {
  Handle* ha = handle(a);
  Handle* hb = handle(b);
  return ha != nullptr && hb != nullptr && ha->volume == hb->volume && ha->key == hb->key;
}

bool MemoryDos::delete_file(const char* path) {
  Place place;
  if (!locate(path, place) || write_protected(place)) return false;
  auto it = place.volume->nodes.find(place.key);
  if (it == place.volume->nodes.end() || it->second.dir) return false;
  place.volume->nodes.erase(it);
  return true;
}

void MemoryDos::write_out(const char* data, std::size_t count) { output.append(data, count); }

bool MemoryDos::read_line(std::string& line) {
  return read_console_line(
      [this]() -> int {
        return input_pos < input.size() ? static_cast<unsigned char>(input[input_pos++]) : -1;
      },
      line);
}

void MemoryDos::discard_input() { ++discards; }

int MemoryDos::read_key() {
  if (input_pos >= input.size()) return KEY_NONE;
  return static_cast<unsigned char>(input[input_pos++]);
}

bool MemoryDos::get_env(const char* name, std::string& value) {
  auto it = env.find(name);
  if (it == env.end()) return false;
  value = it->second;
  return true;
}

void MemoryDos::set_env(const char* name, const std::string& value) { env[name] = value; }

int MemoryDos::start_program(const char*, const char* const* argv) {
  std::vector<std::string> args;
  for (auto p = argv; *p != nullptr; ++p) args.emplace_back(*p);
  started.push_back(args);
  return start_result;
}

int MemoryDos::run_interpreter(const char* const* argv) {
  std::vector<std::string> args{"interpreter"};
  for (auto p = argv; *p != nullptr; ++p) args.emplace_back(*p);
  started.push_back(args);
  return start_result;
}

int MemoryDos::open_handles() const {
  return static_cast<int>(
      std::count_if(handles_.begin(), handles_.end(), [](const Handle& h) { return h.open; }));
}

}  // namespace dosinst::testing
