#include "platform/fat/fat_writer.h"

#include <cstring>
#include <unordered_map>

#include "platform/fat/fat_names.h"

namespace dosinst {

namespace {

constexpr std::size_t ENTRY_SIZE = 32;
constexpr std::uint8_t DELETED = 0xE5;
constexpr std::uint32_t MAX_FILE_SIZE = 0xFFFFFFFF;
constexpr std::uint64_t MAX_DIRECTORY_ENTRIES = 65536;
constexpr std::uint32_t FSINFO_LEAD = 0x41615252, FSINFO_STRUCT = 0x61417272;

void put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v) {
  put16(p, v & 0xFFFF);
  put16(p + 2, v >> 16);
}
std::uint32_t u32_at(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool is_long_name(const std::uint8_t* raw) { return (raw[11] & 0x3F) == 0x0F; }

// The checksum of a short name that its long-name entries carry.
std::uint8_t name_checksum(const std::uint8_t* name) {
  std::uint8_t sum = 0;
  for (int i = 0; i < 11; ++i) sum = static_cast<std::uint8_t>(((sum & 1) << 7) + (sum >> 1) + name[i]);
  return sum;
}

// Whether DOS can create a file of this 11-byte name: no control character,
// blank inside a part, or character that DOS keeps out of names.
bool creatable(const std::uint8_t name[11]) {
  static const char* const FORBIDDEN = "\"*+,./:;<=>?[\\]|";
  for (int part = 0; part < 2; ++part) {
    const int from = part == 0 ? 0 : 8, to = part == 0 ? 8 : 11;
    int end = to;
    while (end > from && name[end - 1] == ' ') --end;
    for (int i = from; i < end; ++i) {
      const std::uint8_t c = name[i];
      if (c < 0x20 || c == ' ' || c == 0x7F || std::strchr(FORBIDDEN, c) != nullptr) return false;
    }
  }
  return name[0] != ' ';
}

void stamp_entry(std::uint8_t* raw, DosStamp now, bool created) {
  if (created) {
    raw[13] = 0;
    put16(raw + 14, now.time);
    put16(raw + 16, now.date);
  }
  put16(raw + 18, now.date);  // last access
  put16(raw + 22, now.time);
  put16(raw + 24, now.date);
}

}  // namespace

// An open file. Its chain is either the one its entry names, or ("own") a
// new one that no entry names yet and that `commit` puts into the entry.
struct FatWriter::Handle {
  bool open = false;
  bool writable = false;
  bool append = false;
  bool own = false;
  bool changed = false;  // written since the entry was last written
  bool failed = false;   // a write failed: the entry keeps what it had
  std::uint64_t entry = 0;
  std::uint32_t first = 0, last = 0, count = 0;  // the chain
  std::uint32_t size = 0;
  std::uint64_t position = 0;
  std::uint32_t at_index = 0, at_cluster = 0;  // a cursor along the chain
};

// The entries of the directory used last, kept in memory: a directory of
// thousands of files is read once, not once for every file made in it.
struct FatWriter::Snapshot {
  bool valid = false;
  std::uint32_t key = 0;  // the directory's first cluster (0: the fixed root)
  std::vector<std::uint8_t> raw;
  std::vector<std::uint64_t> offsets;
  std::unordered_map<std::uint64_t, std::size_t> index;  // offset to entry number
};

// What a directory holds of one name, and where a new entry could go.
struct FatWriter::Lookup {
  bool found = false;
  FatEntry entry;
  std::vector<std::uint64_t> long_name;  // the long-name entries that belong to it
  std::uint64_t room = 0;                // a deleted or unused slot, 0 when none
  bool room_is_end = false;              // that slot is the end mark
  std::uint64_t after_room = 0;          // the slot after an end mark, when in the directory
};

FatWriter::FatWriter(BlockDevice& device, Clock clock)
    : device_(device), clock_(std::move(clock)), snapshot_(std::make_unique<Snapshot>()) {}

std::unique_ptr<FatWriter> FatWriter::open(BlockDevice& device, Clock clock, std::string& error) {
  std::unique_ptr<FatWriter> w(new FatWriter(device, std::move(clock)));
  w->volume_ = FatVolume::open(device, error);
  if (w->volume_ == nullptr) return nullptr;
  if (!w->table_.load(device, w->volume_->geometry(), error)) return nullptr;
  w->volume_->attach_table(&w->table_);
  w->claims_ = std::make_unique<FatClaims>(*w->volume_);
  std::string fault;
  if (!check_tree(*w->volume_, *w->claims_, fault)) {
    error = "the volume is damaged: " + fault;
    return nullptr;
  }
  // FSInfo's next free cluster is a hint where to look; its free count is
  // never used (the FAT is counted).
  const FatGeometry& g = w->volume_->geometry();
  std::uint8_t info[512];
  if (g.fsinfo_offset != 0 && device.read_at(g.fsinfo_offset, info, sizeof info) &&
      u32_at(info) == FSINFO_LEAD && u32_at(info + 484) == FSINFO_STRUCT)
    w->table_.set_hint(u32_at(info + 492));
  return w;
}

FatWriter::~FatWriter() {
  std::string ignored;
  flush(ignored);
}

FatWriter::Handle* FatWriter::handle(int file) {
  if (file < 0 || static_cast<std::size_t>(file) >= handles_.size()) return nullptr;
  Handle& h = handles_[static_cast<std::size_t>(file)];
  return h.open ? &h : nullptr;
}

const FatWriter::Handle* FatWriter::handle(int file) const {
  return const_cast<FatWriter*>(this)->handle(file);
}

bool FatWriter::write_bytes(std::uint64_t offset, const void* data, std::size_t count) {
  if (!device_.write_at(offset, data, count)) return false;
  volume_->wrote(offset, data, count);
  // Entries are written one at a time (or a byte of one); larger writes go
  // to clusters that no directory known to the snapshot holds.
  if (snapshot_->valid && count <= ENTRY_SIZE) {
    const auto at = snapshot_->index.find(offset);
    if (at != snapshot_->index.end()) std::memcpy(&snapshot_->raw[at->second * ENTRY_SIZE], data, count);
  }
  return true;
}

bool FatWriter::flush_fat() { return table_.flush(device_); }

// Before the first change: the dirty marks, the lost clusters of an earlier
// interrupted writer freed, every FAT copy made equal to the one in use.
bool FatWriter::begin_change() {
  if (dirty_) return true;
  const FatGeometry& g = volume_->geometry();
  if (g.dirty_offset != 0) {
    std::uint8_t flags;
    if (!device_.read_at(g.dirty_offset, &flags, 1)) return false;
    flags = static_cast<std::uint8_t>(flags | 1);
    if (!write_bytes(g.dirty_offset, &flags, 1)) return false;
  }
  if (claims_ != nullptr) {
    for (std::uint32_t c = 2; c < g.cluster_count + 2; ++c) {
      const std::uint32_t v = table_.get(c);
      if (v != 0 && v != table_.bad_mark() && !claims_->claimed(c)) table_.set(c, 0);
    }
    claims_.reset();
    if (!table_.mark_differing(device_)) return false;
  }
  if (g.width == FatWidth::fat16) table_.set(1, table_.get(1) & ~0x8000u);
  if (g.width == FatWidth::fat32) table_.set(1, table_.get(1) & ~0x08000000u);
  if (!flush_fat()) return false;
  std::uint8_t info[512];
  if (g.fsinfo_offset != 0 && device_.read_at(g.fsinfo_offset, info, sizeof info) &&
      u32_at(info) == FSINFO_LEAD && u32_at(info + 484) == FSINFO_STRUCT) {
    std::uint8_t unknown[4];
    put32(unknown, 0xFFFFFFFF);
    if (!write_bytes(g.fsinfo_offset + 488, unknown, 4)) return false;
  }
  dirty_ = true;
  return true;
}

bool FatWriter::flush(std::string& error) {
  bool ok = true;
  for (Handle& h : handles_)
    if (h.open && (h.own || h.changed) && !h.failed) ok = commit(h) && ok;
  if (!dirty_) {
    if (!ok) error = "a file could not be written";
    return ok;
  }
  const FatGeometry& g = volume_->geometry();
  if (!flush_fat()) ok = false;
  std::uint8_t info[512];
  if (ok && g.fsinfo_offset != 0 && device_.read_at(g.fsinfo_offset, info, sizeof info) &&
      u32_at(info) == FSINFO_LEAD && u32_at(info + 484) == FSINFO_STRUCT) {
    std::uint8_t hint[8];
    put32(hint, table_.free_count());
    put32(hint + 4, table_.hint());
    ok = write_bytes(g.fsinfo_offset + 488, hint, 8);
  }
  // Marked clean only once everything before is durable.
  if (ok) ok = device_.flush();
  if (ok && g.width == FatWidth::fat16) table_.set(1, table_.get(1) | 0x8000u);
  if (ok && g.width == FatWidth::fat32) table_.set(1, table_.get(1) | 0x08000000u);
  if (ok) ok = flush_fat();
  if (ok && g.dirty_offset != 0) {
    std::uint8_t flags;
    ok = device_.read_at(g.dirty_offset, &flags, 1);
    flags = static_cast<std::uint8_t>(flags & ~1u);
    ok = ok && write_bytes(g.dirty_offset, &flags, 1);
  }
  // The clean marks need no barrier of their own: lost to a power failure,
  // they leave a volume marked dirty over sound data.
  if (ok) dirty_ = false;
  if (!ok) error = "the image could not be written";
  return ok;
}

std::uint64_t FatWriter::free_bytes() const {
  return std::uint64_t{table_.free_count()} * volume_->geometry().bytes_per_cluster;
}

std::uint32_t FatWriter::allocate() {
  const std::uint32_t c = table_.find_free();
  if (c != 0) table_.set(c, table_.end_mark());
  return c;
}

// Frees the chain from `first` in the table (a sound chain: its clusters
// were claimed or written by this writer).
void FatWriter::free_chain(std::uint32_t first) {
  std::uint32_t length;
  volume_->follow_chain(first, length);
  std::uint32_t c = first;
  for (std::uint32_t k = 0; k < length; ++k) {
    const std::uint32_t next = table_.get(c);
    table_.set(c, 0);
    c = next;
  }
}

// --- directories ---------------------------------------------------------

FatStatus FatWriter::find_parent(const std::vector<std::string>& path, FatEntry& parent,
                                 std::uint8_t name[11]) {
  if (path.empty()) return FatStatus::is_directory;
  const std::vector<std::string> up(path.begin(), path.end() - 1);
  if (!volume_->find(up, parent)) return FatStatus::missing;
  if (!parent.is_directory()) return FatStatus::not_directory;
  if (!fat_short_name(path.back(), name)) return FatStatus::bad_name;
  return FatStatus::ok;
}

bool FatWriter::look_in(const FatEntry& dir, const std::uint8_t name[11], Lookup& out) {
  Snapshot& snap = *snapshot_;
  if (!snap.valid || snap.key != dir.first_cluster) {
    snap.raw.clear();
    snap.offsets.clear();
    snap.index.clear();
    volume_->scan(
        dir,
        [&](const std::uint8_t* raw, std::uint64_t offset) {
          snap.index[offset] = snap.offsets.size();
          snap.offsets.push_back(offset);
          snap.raw.insert(snap.raw.end(), raw, raw + ENTRY_SIZE);
          return true;
        },
        true);
    snap.key = dir.first_cluster;
    snap.valid = true;
  }
  out = Lookup{};
  std::vector<std::size_t> run;  // long-name entries just before
  for (std::size_t i = 0; i < snap.offsets.size(); ++i) {
    const std::uint8_t* raw = &snap.raw[i * ENTRY_SIZE];
    const std::uint64_t offset = snap.offsets[i];
    if (raw[0] == 0) {
      if (out.room == 0) {
        out.room = offset;
        out.room_is_end = true;
        if (i + 1 < snap.offsets.size()) out.after_room = snap.offsets[i + 1];
      }
      break;
    }
    if (raw[0] == DELETED) {
      if (out.room == 0) out.room = offset;
      run.clear();
      continue;
    }
    if (is_long_name(raw)) {
      run.push_back(i);
      continue;
    }
    if (!out.found && raw[0] != '.' && (raw[11] & FAT_ATTR_LABEL) == 0 && fat_names_equal(raw, name)) {
      out.found = true;
      out.entry = volume_->entry_of(raw, offset);
      const std::uint8_t sum = name_checksum(raw);
      for (const std::size_t at : run)
        if (snap.raw[at * ENTRY_SIZE + 13] == sum) out.long_name.push_back(snap.offsets[at]);
      if (out.room != 0) break;
    }
    run.clear();
  }
  return true;
}

// Gives `found` a slot for a new entry, growing a chained directory by a
// zeroed cluster when it has none.
FatStatus FatWriter::make_room(const FatEntry& dir, Lookup& found) {
  if (found.room != 0) return FatStatus::ok;
  if (dir.is_root() && !volume_->root_is_chain()) return FatStatus::full;
  std::uint32_t length, last;
  if (volume_->follow_chain(dir.first_cluster, length, last) != ChainEnd::end_mark || last == 0)
    return FatStatus::damaged;
  const std::uint32_t cluster_bytes = volume_->geometry().bytes_per_cluster;
  if (std::uint64_t{length + 1} * cluster_bytes / ENTRY_SIZE > MAX_DIRECTORY_ENTRIES) return FatStatus::full;
  const std::uint32_t c = allocate();
  if (c == 0) return FatStatus::full;
  const std::vector<std::uint8_t> zeros(cluster_bytes, 0);
  // The cluster is zeroed and ends a chain before the directory links it.
  if (!write_bytes(volume_->cluster_offset(c), zeros.data(), zeros.size()) || !flush_fat())
    return FatStatus::io_error;
  table_.set(last, c);
  snapshot_->valid = false;
  if (!flush_fat()) return FatStatus::io_error;
  found.room = volume_->cluster_offset(c);
  found.room_is_end = true;
  found.after_room = 0;
  return FatStatus::ok;
}

FatStatus FatWriter::new_entry(const FatEntry& dir, const std::uint8_t name[11], std::uint8_t attributes,
                               std::uint32_t cluster, std::uint64_t& offset) {
  Lookup found;
  if (!look_in(dir, name, found)) return FatStatus::io_error;
  if (found.found) return FatStatus::exists;
  const FatStatus room = make_room(dir, found);
  if (room != FatStatus::ok) return room;
  // Taking the end mark's slot: what lies after it must read as the end.
  if (found.room_is_end && found.after_room != 0) {
    std::uint8_t first;
    if (!device_.read_at(found.after_room, &first, 1)) return FatStatus::io_error;
    const std::uint8_t end = 0;
    if (first != 0 && !write_bytes(found.after_room, &end, 1)) return FatStatus::io_error;
  }
  std::uint8_t raw[ENTRY_SIZE] = {};
  std::memcpy(raw, name, 11);
  raw[11] = attributes;
  stamp_entry(raw, clock_(), true);
  put16(raw + 20, cluster >> 16);
  put16(raw + 26, cluster & 0xFFFF);
  if (!write_bytes(found.room, raw, ENTRY_SIZE)) return FatStatus::io_error;
  offset = found.room;
  return FatStatus::ok;
}

FatStatus FatWriter::make_dir(const std::vector<std::string>& path) {
  FatEntry parent;
  std::uint8_t name[11];
  const FatStatus where = find_parent(path, parent, name);
  if (where != FatStatus::ok) return where == FatStatus::is_directory ? FatStatus::exists : where;
  Lookup found;
  if (!look_in(parent, name, found)) return FatStatus::io_error;
  if (found.found) return FatStatus::exists;
  if (!creatable(name)) return FatStatus::bad_name;
  if (!begin_change()) return FatStatus::io_error;
  const FatStatus room = make_room(parent, found);
  if (room != FatStatus::ok) return room;
  const std::uint32_t c = allocate();
  if (c == 0) return FatStatus::full;
  // The new directory's cluster: "." and "..", the rest zeros, written and
  // chained before the parent names it.
  const std::uint32_t cluster_bytes = volume_->geometry().bytes_per_cluster;
  std::vector<std::uint8_t> block(cluster_bytes, 0);
  const DosStamp now = clock_();
  const std::uint32_t up = parent.is_root() ? 0 : parent.first_cluster;
  for (int i = 0; i < 2; ++i) {
    std::uint8_t* raw = block.data() + i * ENTRY_SIZE;
    std::memset(raw, ' ', 11);
    raw[0] = '.';
    if (i == 1) raw[1] = '.';
    raw[11] = FAT_ATTR_DIRECTORY;
    stamp_entry(raw, now, true);
    const std::uint32_t target = i == 0 ? c : up;
    put16(raw + 20, target >> 16);
    put16(raw + 26, target & 0xFFFF);
  }
  if (!write_bytes(volume_->cluster_offset(c), block.data(), block.size()) || !flush_fat()) {
    table_.set(c, 0);
    return FatStatus::io_error;
  }
  std::uint64_t offset;
  const FatStatus made = new_entry(parent, name, FAT_ATTR_DIRECTORY, c, offset);
  if (made != FatStatus::ok) table_.set(c, 0);  // not named: free again (lost on the image until then)
  return made;
}

FatStatus FatWriter::remove(const std::vector<std::string>& path) { return remove_entry(path, false); }

FatStatus FatWriter::remove_dir(const std::vector<std::string>& path) { return remove_entry(path, true); }

FatStatus FatWriter::remove_entry(const std::vector<std::string>& path, bool directory) {
  FatEntry parent;
  std::uint8_t name[11];
  const FatStatus where = find_parent(path, parent, name);
  if (where != FatStatus::ok) return where;
  Lookup found;
  if (!look_in(parent, name, found)) return FatStatus::io_error;
  if (!found.found) return FatStatus::missing;
  if (found.entry.is_directory() != directory)
    return directory ? FatStatus::not_directory : FatStatus::is_directory;
  for (const Handle& h : handles_)
    if (h.open && h.entry == found.entry.entry_offset) return FatStatus::in_use;
  if (directory) {
    // Only an empty directory goes: nothing in it but "." and "..".
    bool empty = true;
    volume_->scan(found.entry, [&](const std::uint8_t* raw, std::uint64_t) {
      empty = raw[0] == DELETED || raw[0] == '.';
      return empty;
    });
    if (!empty) return FatStatus::exists;
    if (snapshot_->key == found.entry.first_cluster) snapshot_->valid = false;
  }
  std::uint32_t length;
  if (volume_->follow_chain(found.entry.first_cluster, length) != ChainEnd::end_mark)
    return FatStatus::damaged;
  if (!begin_change()) return FatStatus::io_error;
  // The long name goes first: a stop after it leaves a plain 8.3 entry.
  const std::uint8_t gone = DELETED;
  for (const std::uint64_t at : found.long_name)
    if (!write_bytes(at, &gone, 1)) return FatStatus::io_error;
  if (!write_bytes(found.entry.entry_offset, &gone, 1)) return FatStatus::io_error;
  free_chain(found.entry.first_cluster);
  return FatStatus::ok;
}

// --- files -----------------------------------------------------------------

int FatWriter::open_file(const std::vector<std::string>& path, bool create, bool append, FatStatus& status) {
  return open_handle(path, create, append, true, status);
}

int FatWriter::open_read(const std::vector<std::string>& path, FatStatus& status) {
  return open_handle(path, false, false, false, status);
}

int FatWriter::open_handle(const std::vector<std::string>& path, bool create, bool append, bool writable,
                           FatStatus& status) {
  FatEntry parent;
  std::uint8_t name[11];
  status = find_parent(path, parent, name);
  if (status != FatStatus::ok) return -1;
  Lookup found;
  if (!look_in(parent, name, found)) {
    status = FatStatus::io_error;
    return -1;
  }
  Handle h;
  if (found.found) {
    const FatEntry& e = found.entry;
    if (e.is_directory()) status = FatStatus::is_directory;
    else if (writable && (e.attributes & FAT_ATTR_READ_ONLY) != 0) status = FatStatus::read_only;
    if (status != FatStatus::ok) return -1;
    std::uint32_t length, last;
    const std::uint32_t cluster_bytes = volume_->geometry().bytes_per_cluster;
    if (volume_->follow_chain(e.first_cluster, length, last) != ChainEnd::end_mark ||
        (std::uint64_t{e.size} + cluster_bytes - 1) / cluster_bytes > length) {
      status = FatStatus::damaged;
      return -1;
    }
    h.entry = e.entry_offset;
    h.first = e.first_cluster;
    h.last = last;
    h.count = length;
    h.size = e.size;
  } else {
    if (!create) {
      status = FatStatus::missing;
      return -1;
    }
    if (!creatable(name)) {
      status = FatStatus::bad_name;
      return -1;
    }
    if (!begin_change()) {
      status = FatStatus::io_error;
      return -1;
    }
    status = new_entry(parent, name, FAT_ATTR_ARCHIVE, 0, h.entry);
    if (status != FatStatus::ok) return -1;
  }
  h.open = true;
  h.writable = writable;
  h.append = append;
  h.at_cluster = h.first;
  std::size_t slot = 0;
  while (slot < handles_.size() && handles_[slot].open) ++slot;
  if (slot == handles_.size()) handles_.emplace_back();
  handles_[slot] = h;
  return static_cast<int>(slot);
}

std::uint64_t FatWriter::size(int file) const {
  const Handle* h = handle(file);
  return h == nullptr ? 0 : h->size;
}

std::uint64_t FatWriter::entry_offset(int file) const {
  const Handle* h = handle(file);
  return h == nullptr ? 0 : h->entry;
}

bool FatWriter::seek(int file, std::uint64_t position) {
  Handle* h = handle(file);
  if (h == nullptr) return false;
  h->position = position;
  return true;
}

bool FatWriter::cluster_at(Handle& h, std::uint32_t index, std::uint32_t& cluster) {
  if (index >= h.count) return false;
  if (index < h.at_index || h.at_cluster == 0) {
    h.at_index = 0;
    h.at_cluster = h.first;
  }
  while (h.at_index < index) {
    const std::uint32_t next = table_.get(h.at_cluster);
    if (!volume_->in_range(next)) return false;
    h.at_cluster = next;
    ++h.at_index;
  }
  cluster = h.at_cluster;
  return true;
}

long FatWriter::read(int file, void* buffer, std::size_t count) {
  Handle* h = handle(file);
  if (h == nullptr || h->failed) return -1;
  if (h->position >= h->size || count == 0) return 0;
  if (count > h->size - h->position) count = static_cast<std::size_t>(h->size - h->position);
  const std::uint32_t cluster_bytes = volume_->geometry().bytes_per_cluster;
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    std::uint32_t c;
    if (!cluster_at(*h, static_cast<std::uint32_t>(h->position / cluster_bytes), c)) return -1;
    const std::uint32_t within = static_cast<std::uint32_t>(h->position % cluster_bytes);
    std::size_t part = cluster_bytes - within;
    if (part > count - done) part = count - done;
    if (!volume_->image().read_at(volume_->cluster_offset(c) + within, out + done, part)) return -1;
    done += part;
    h->position += part;
  }
  return static_cast<long>(done);
}

// A file about to grow whose chain its entry names: its bytes are copied
// into a new chain first, so the entry keeps naming a chain that matches its
// size until the new chain is committed.
FatStatus FatWriter::take_over(Handle& h) {
  if (h.own) return FatStatus::ok;
  const std::uint32_t cluster_bytes = volume_->geometry().bytes_per_cluster;
  const std::uint32_t needed =
      static_cast<std::uint32_t>((std::uint64_t{h.size} + cluster_bytes - 1) / cluster_bytes);
  std::vector<std::uint8_t> block(needed > 0 ? cluster_bytes : 0);
  std::uint32_t first = 0, last = 0, c = h.first;
  for (std::uint32_t k = 0; k < needed; ++k) {
    const std::uint32_t copy = allocate();
    if (copy == 0) {
      if (first != 0) free_chain(first);
      return FatStatus::full;
    }
    if (last != 0) table_.set(last, copy);
    else first = copy;
    last = copy;
    if (!volume_->image().read_at(volume_->cluster_offset(c), block.data(), block.size()) ||
        !write_bytes(volume_->cluster_offset(copy), block.data(), block.size())) {
      free_chain(first);
      return FatStatus::io_error;
    }
    c = table_.get(c);
  }
  h.own = true;
  h.first = first;
  h.last = last;
  h.count = needed;
  h.at_index = 0;
  h.at_cluster = first;
  return FatStatus::ok;
}

long FatWriter::write(int file, const void* data, std::size_t count) {
  Handle* hp = handle(file);
  if (hp == nullptr || hp->failed) return -1;
  Handle& h = *hp;
  if (!h.writable) return -1;
  if (count == 0) return 0;
  if (h.append) h.position = h.size;
  if (h.position >= MAX_FILE_SIZE) return 0;
  if (count > MAX_FILE_SIZE - h.position) count = static_cast<std::size_t>(MAX_FILE_SIZE - h.position);
  if (!begin_change()) return -1;
  const std::uint64_t cluster_bytes = volume_->geometry().bytes_per_cluster;
  // A write that fits the clusters the file has goes into them in place (the
  // entry's size follows on close); one that needs more writes a new chain.
  if (!h.own && h.position + count > std::uint64_t{h.count} * cluster_bytes) {
    const FatStatus taken = take_over(h);
    if (taken == FatStatus::full) return 0;
    if (taken != FatStatus::ok) {
      h.failed = true;
      return -1;
    }
  }
  // Clusters for the whole write, as many as there are.
  std::uint64_t end = h.position + count;
  const std::uint64_t needed = (end + cluster_bytes - 1) / cluster_bytes;
  while (h.count < needed) {
    const std::uint32_t c = allocate();
    if (c == 0) break;
    if (h.last != 0) table_.set(h.last, c);
    else h.first = h.at_cluster = c;
    h.last = c;
    ++h.count;
  }
  if (end > std::uint64_t{h.count} * cluster_bytes) end = std::uint64_t{h.count} * cluster_bytes;
  if (end <= h.position) return 0;
  // A gap between the old end and the position reads as zeros.
  const std::vector<std::uint8_t> zeros(h.position > h.size ? cluster_bytes : 0, 0);
  for (std::uint64_t at = h.size; at < h.position;) {
    std::uint32_t c;
    if (!cluster_at(h, static_cast<std::uint32_t>(at / cluster_bytes), c)) return h.failed = true, -1;
    const std::uint64_t within = at % cluster_bytes;
    std::uint64_t part = cluster_bytes - within;
    if (part > h.position - at) part = h.position - at;
    if (!write_bytes(volume_->cluster_offset(c) + within, zeros.data(), part)) return h.failed = true, -1;
    at += part;
  }
  const auto* in = static_cast<const std::uint8_t*>(data);
  const std::uint64_t start = h.position;
  while (h.position < end) {
    std::uint32_t c;
    if (!cluster_at(h, static_cast<std::uint32_t>(h.position / cluster_bytes), c)) return h.failed = true, -1;
    // One write for the run of clusters that follow each other.
    const std::uint64_t at = volume_->cluster_offset(c) + h.position % cluster_bytes;
    std::uint64_t run = cluster_bytes - h.position % cluster_bytes;
    while (h.position + run < end && h.at_index + 1 < h.count && table_.get(c) == c + 1) {
      c = ++h.at_cluster;
      ++h.at_index;
      run += cluster_bytes;
    }
    if (run > end - h.position) run = end - h.position;
    if (!write_bytes(at, in + (h.position - start), static_cast<std::size_t>(run)))
      return h.failed = true, -1;
    h.position += run;
  }
  if (h.position > h.size) h.size = static_cast<std::uint32_t>(h.position);
  h.changed = true;
  return static_cast<long>(end - start);
}

// Puts the file's chain and size into its entry (after the FAT that chains
// it), then frees the chain the entry named before.
bool FatWriter::commit(Handle& h) {
  if (!flush_fat()) return false;
  std::uint8_t raw[ENTRY_SIZE];
  if (!volume_->read_cached(h.entry, raw, ENTRY_SIZE) || raw[0] == DELETED || raw[0] == 0) return false;
  std::uint32_t old = raw[26] | (raw[27] << 8);
  if (volume_->root_is_chain())
    old |= std::uint32_t{static_cast<std::uint32_t>(raw[20] | (raw[21] << 8))} << 16;
  put16(raw + 20, h.first >> 16);
  put16(raw + 26, h.first & 0xFFFF);
  put32(raw + 28, h.size);
  raw[11] = static_cast<std::uint8_t>(raw[11] | FAT_ATTR_ARCHIVE);
  stamp_entry(raw, clock_(), false);
  if (!write_bytes(h.entry, raw, ENTRY_SIZE)) return false;
  if (h.own && old != 0 && old != h.first) free_chain(old);
  h.own = false;
  h.changed = false;
  return true;
}

bool FatWriter::truncate(int file) {
  Handle* h = handle(file);
  if (h == nullptr || h->failed || !h->writable) return false;
  if (!h->own && h->first == 0 && h->size == 0) return true;  // empty already
  if (!begin_change()) return false;
  if (h->own && h->first != 0) free_chain(h->first);
  // The entry is emptied first; its old chain is free after that.
  h->own = true;
  h->first = h->last = h->count = h->size = 0;
  h->at_index = h->at_cluster = 0;
  return commit(*h);
}

bool FatWriter::close(int file) {
  Handle* h = handle(file);
  if (h == nullptr) return false;
  bool ok = !h->failed;
  if (ok && (h->own || h->changed)) ok = commit(*h);
  if (!ok && h->own && h->first != 0) free_chain(h->first);  // never named: free again
  *h = Handle{};
  return ok;
}

}  // namespace dosinst
