/*
 * Reads a whole archive, from a file or from memory, into a list of members with their contents.
 * Both entry points open a decoder handle, attach the source and pass it to read_members, which
 * takes header after header and then the blocks of each file. Running totals of bytes and of bytes
 * held in memory carry over from member to member and set what the next may use. The first problem
 * ends the read with a message, and `out` may then hold the members read so far. An ISO 9660 image
 * also gets its volume identifier, which is parsed from the raw bytes and not by the decoder.
 */
#include "platform/archive/archive_reader.h"

#include <algorithm>
#include <cstring>

#include "platform/archive/archive_calls.h"
#include "platform/archive/member_path.h"
#include "platform/host/host_files.h"
#include "platform/streams/output.h"

namespace dosinst {

namespace {

// Sector 16 of 2048 bytes each, where the volume descriptors begin: 16 * 2048 = 0x8000. The other
// two values are the place and width of the identifier within a descriptor.
constexpr std::size_t ISO_DESCRIPTOR = 0x8000;
constexpr std::size_t ISO_VOLUME_ID = 40;
constexpr std::size_t ISO_VOLUME_ID_BYTES = 32;

// An open reader of the decoder's; `calls` is null when the decoder cannot
// be loaded, with the reason in `why`.
struct ArchiveHandle {
  // Must stay declared before `calls`: members are initialized in this order, and
  // archive_calls(why) writes into it.
  std::string why;
  const DosinstArchiveCalls* calls;
  DosinstArchive* a = nullptr;
  ArchiveHandle() : calls(archive_calls(why)) {
    if (calls != nullptr && (a = calls->open()) == nullptr) why = "out of memory for the archive reader";
  }
  ~ArchiveHandle() {
    if (a != nullptr) calls->close(a);
  }
  ArchiveHandle(const ArchiveHandle&) = delete;
  ArchiveHandle& operator=(const ArchiveHandle&) = delete;

  // Needs an open reader, so callers test `a` for null first and use `why` in that case.
  std::string why_of(const char* otherwise) const {
    const char* text = calls->error(a);
    return text != nullptr && *text != '\0' ? text : otherwise;
  }
};

// Adds `count` zero bytes to `store`.
bool append_zeros(MemberStore& store, std::uint64_t count, std::string& error) {
  // Written in pieces of at most 4096 bytes: 10000 zeros go out as 4096, 4096 and 1808. A count of
  // 0 appends nothing and succeeds.
  static const char zeros[4096] = {};
  for (; count > 0; count -= std::min<std::uint64_t>(count, sizeof zeros))
    if (!store.append(zeros, static_cast<std::size_t>(std::min<std::uint64_t>(count, sizeof zeros)), error))
      return false;
  return true;
}

// Reads every member of the opened archive `a`.
bool read_members(const ArchiveHandle& h, const std::string& name, const ArchiveLimits& limits,
                  ArchiveContents& out, std::string& error) {
  // Old members go before the arena is replaced, since their stores may lie in its memory.
  out.members.clear();
  out.arena = std::make_unique<MemberArena>(std::min(limits.memory_total, limits.total));
  std::uint64_t total = 0, in_memory = 0;
  for (;;) {
    DosinstArchiveEntry entry{};
    const int status = h.calls->next(h.a, &entry);
    if (status == DOSINST_ARCHIVE_END) break;
    const char* raw = status == DOSINST_ARCHIVE_OK ? entry.path : nullptr;
    const std::string name_shown = raw != nullptr ? shown(raw) : "";
    if (status != DOSINST_ARCHIVE_OK) {
      // There is no usable header to name here, so the message gives the last member that was read
      // whole.
      error =
          "'" + name + "': " +
          (out.members.empty() ? std::string() : "after member '" + shown(out.members.back().path) + "': ") +
          h.why_of("the archive is damaged or cut short");
      return false;
    }
    const std::string member = "'" + name + "', member '" + name_shown + "': ";
    if (raw == nullptr) {
      error = "'" + name + "': a member whose name cannot be read";
      return false;
    }
    if (out.members.size() == limits.members) {
      error = "'" + name + "': more than " + std::to_string(limits.members) + " members";
      return false;
    }
    ArchiveMember m;
    std::string why;
    if (!clean_member_path(raw, m.path, why)) {
      // The archive's own root, such as "./", is skipped and not refused. The test compares the
      // text of the reason, so it must match the wording of clean_member_path.
      if (entry.kind == DOSINST_ARCHIVE_DIRECTORY && m.path.empty() && why == "a path that names no member")
        continue;  // the root
      error = member + why;
      return false;
    }
    if (entry.link != 0) {
      error = member + "a link";
      return false;
    }
    if (entry.kind == DOSINST_ARCHIVE_DIRECTORY) {
      m.directory = true;
      out.members.push_back(std::move(m));
      continue;
    }
    if (entry.kind != DOSINST_ARCHIVE_FILE) {
      error = member + "not a file or a folder";
      return false;
    }
    if (entry.encrypted != 0) {
      error = member + "encrypted";
      return false;
    }
    const bool declared = entry.size_set != 0;
    // Cannot wrap: no member may store more than its cap, which is at most `left`, so total stays
    // within the limit.
    const std::uint64_t left = limits.total - total;
    const std::uint64_t size = declared ? static_cast<std::uint64_t>(entry.size) : 0;
    if (declared && (entry.size < 0 || size > left)) {
      error = member + "larger than the limit of " + std::to_string(limits.total) + " bytes for the archive";
      return false;
    }
    // Most bytes this member may decode to: its declared size, or all that is left of the total
    // when the archive declares none.
    const std::uint64_t cap = declared ? size : left;
    // The inner min keeps the unsigned subtraction from wrapping. With the default limits and 250
    // MiB already in memory, 6 MiB are left, and that replaces the usual 32 MiB as the threshold
    // for this member.
    const std::uint64_t memory_left = limits.memory_total - std::min(limits.memory_total, in_memory);
    m.data =
        MemberStore::make(declared ? size : 0, std::min(limits.in_memory, memory_left), why, out.arena.get());
    if (m.data == nullptr) {
      error = member + why;
      return false;
    }
    // The decoder's own blocks go straight into the store; a block that
    // begins past the bytes so far (a hole of a sparse member) has zeros
    // before it, and so has the end of a sparse member that ends in a hole.
    const bool sparse = entry.sparse != 0;
    for (;;) {
      const void* block = nullptr;
      std::size_t n = 0;
      std::int64_t offset = 0;
      const int got_block = h.calls->block(h.a, &block, &n, &offset);
      if (got_block == DOSINST_ARCHIVE_END) {
        // A member declared as 100 bytes whose last block ends at 60 gets 40 zeros here, and so
        // passes the size check below.
        if (sparse && declared && !append_zeros(*m.data, size - std::min(size, m.data->size()), why)) {
          error = member + why;
          return false;
        }
        break;
      }
      // Blocks must come in order without overlap: an offset before the bytes already stored is
      // refused, which also keeps the subtraction for `hole` from wrapping.
      if (got_block != DOSINST_ARCHIVE_OK || offset < 0 ||
          static_cast<std::uint64_t>(offset) < m.data->size()) {
        error = member + h.why_of("the member does not decode");
        return false;
      }
      const std::uint64_t hole = static_cast<std::uint64_t>(offset) - m.data->size();
      // Compared by subtraction because hole + n could overflow. With a cap of 100, 40 bytes
      // stored and a block of 40 at offset 70, the hole of 30 fits but only 30 bytes remain, so it
      // is refused before anything is written.
      if (hole > cap - m.data->size() || n > cap - m.data->size() - hole) {
        error = member + (declared ? "decodes to more than its declared " + std::to_string(size) + " bytes"
                                   : "larger than the limit of " + std::to_string(limits.total) +
                                         " bytes for the archive");
        return false;
      }
      if (!append_zeros(*m.data, hole, why) || !m.data->append(block, n, why)) {
        error = member + why;
        return false;
      }
    }
    if (declared && m.data->size() != size) {
      error = member + "decodes to " + std::to_string(m.data->size()) + " of its declared " +
              std::to_string(size) + " bytes";
      return false;
    }
    total += m.data->size();
    if (m.data->in_memory()) in_memory += m.data->size();
    out.members.push_back(std::move(m));
  }
  // Asked after the members have been read, when the decoder has recognized the format.
  out.iso9660 = h.calls->iso9660(h.a) != 0;
  return true;
}

}  // namespace

std::string iso9660_volume_id(const std::uint8_t* head, std::size_t size) {
  // 32768 + 40 + 32 = 32840 bytes are needed; a shorter head gives an empty identifier, not an
  // error.
  if (size < ISO_DESCRIPTOR + ISO_VOLUME_ID + ISO_VOLUME_ID_BYTES) return {};
  const std::uint8_t* d = head + ISO_DESCRIPTOR;
  // Type 1 with the signature "CD001" marks the primary volume descriptor; only this first one is
  // looked at.
  if (d[0] != 1 || std::memcmp(d + 1, "CD001", 5) != 0) return {};
  std::string id(reinterpret_cast<const char*>(d + ISO_VOLUME_ID), ISO_VOLUME_ID_BYTES);
  while (!id.empty() && (id.back() == ' ' || id.back() == '\0')) id.pop_back();
  return id;
}

bool read_archive_memory(const std::uint8_t* data, std::size_t size, const std::string& name,
                         const ArchiveLimits& limits, ArchiveContents& out, std::string& error) {
  ArchiveHandle h;
  if (h.a == nullptr) {
    error = "'" + name + "': " + h.why;
    return false;
  }
  if (h.calls->read_memory(h.a, data, size) != DOSINST_ARCHIVE_OK) {
    error = "'" + name + "': " + h.why_of("not an archive");
    return false;
  }
  if (!read_members(h, name, limits, out, error)) return false;
  if (out.iso9660) out.volume_id = iso9660_volume_id(data, size);
  return true;
}

bool read_archive_file(const std::string& path, const ArchiveLimits& limits, ArchiveContents& out,
                       std::string& error) {
  ArchiveHandle h;
  if (h.a == nullptr) {
    error = "'" + path + "': " + h.why;
    return false;
  }
  if (h.calls->read_file(h.a, path.c_str()) != DOSINST_ARCHIVE_OK) {
    error = "'" + path + "': " + h.why_of("not an archive");
    return false;
  }
  if (!read_members(h, path, limits, out, error)) return false;
  if (out.iso9660) {
    std::vector<std::uint8_t> head(ISO_DESCRIPTOR + 2048);
    // The decoder does not hand out the raw sectors, so the start of the file is read again. If
    // that fails the archive still counts as read, just without an identifier.
    const long n = read_host_file_head(path, head.data(), head.size());
    if (n > 0) out.volume_id = iso9660_volume_id(head.data(), static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace dosinst
