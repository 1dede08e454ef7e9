#include "platform/archive/archive_reader.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstring>

#include "platform/archive/member_path.h"
#include "platform/host/host_files.h"
#include "platform/streams/output.h"

namespace dosinst {

namespace {

constexpr std::size_t ISO_DESCRIPTOR = 0x8000;
constexpr std::size_t ISO_VOLUME_ID = 40;
constexpr std::size_t ISO_VOLUME_ID_BYTES = 32;

struct ArchiveHandle {
  archive* a = archive_read_new();
  ~ArchiveHandle() {
    if (a != nullptr) archive_read_free(a);
  }
};

// The formats and filters of the sets people keep; never those that read
// other host files (mtree) or start programs (lrzip, lzop, grzip).
void support_formats(archive* a) {
  archive_read_support_format_7zip(a);
  archive_read_support_format_cab(a);
  archive_read_support_format_iso9660(a);
  archive_read_support_format_lha(a);
  archive_read_support_format_rar(a);
  archive_read_support_format_rar5(a);
  archive_read_support_format_tar(a);
  archive_read_support_format_zip(a);
  archive_read_support_filter_bzip2(a);
  archive_read_support_filter_compress(a);
  archive_read_support_filter_gzip(a);
  archive_read_support_filter_lz4(a);
  archive_read_support_filter_lzip(a);
  archive_read_support_filter_lzma(a);
  archive_read_support_filter_xz(a);
  archive_read_support_filter_zstd(a);
}

std::string why_of(archive* a, const char* otherwise) {
  const char* text = archive_error_string(a);
  return text != nullptr && *text != '\0' ? text : otherwise;
}

// Adds `count` zero bytes to `store`.
bool append_zeros(MemberStore& store, std::uint64_t count, std::string& error) {
  static const char zeros[4096] = {};
  for (; count > 0; count -= std::min<std::uint64_t>(count, sizeof zeros))
    if (!store.append(zeros, static_cast<std::size_t>(std::min<std::uint64_t>(count, sizeof zeros)), error))
      return false;
  return true;
}

// Reads every member of the opened archive `a`.
bool read_members(archive* a, const std::string& name, const ArchiveLimits& limits, ArchiveContents& out,
                  std::string& error) {
  out.members.clear();
  out.arena = std::make_unique<MemberArena>(std::min(limits.memory_total, limits.total));
  std::uint64_t total = 0, in_memory = 0;
  for (;;) {
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(a, &entry);
    if (status == ARCHIVE_EOF) break;
    const char* raw = status >= ARCHIVE_WARN && entry != nullptr ? archive_entry_pathname(entry) : nullptr;
    const std::string name_shown = raw != nullptr ? shown(raw) : "";
    if (status < ARCHIVE_WARN) {
      error =
          "'" + name + "': " +
          (out.members.empty() ? std::string() : "after member '" + shown(out.members.back().path) + "': ") +
          why_of(a, "the archive is damaged or cut short");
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
    const mode_t type = archive_entry_filetype(entry);
    if (!clean_member_path(raw, m.path, why)) {
      if (type == AE_IFDIR && m.path.empty() && why == "a path that names no member") continue;  // the root
      error = member + why;
      return false;
    }
    if (archive_entry_hardlink(entry) != nullptr || archive_entry_symlink(entry) != nullptr ||
        type == AE_IFLNK) {
      error = member + "a link";
      return false;
    }
    if (type == AE_IFDIR) {
      m.directory = true;
      out.members.push_back(std::move(m));
      continue;
    }
    if (type != AE_IFREG) {
      error = member + "not a file or a folder";
      return false;
    }
    if (archive_entry_is_encrypted(entry)) {
      error = member + "encrypted";
      return false;
    }
    const bool declared = archive_entry_size_is_set(entry) != 0;
    const std::uint64_t left = limits.total - total;
    const std::uint64_t size = declared ? static_cast<std::uint64_t>(archive_entry_size(entry)) : 0;
    if (declared && (archive_entry_size(entry) < 0 || size > left)) {
      error = member + "larger than the limit of " + std::to_string(limits.total) + " bytes for the archive";
      return false;
    }
    const std::uint64_t cap = declared ? size : left;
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
    const bool sparse = archive_entry_sparse_count(entry) > 0;
    for (;;) {
      const void* block = nullptr;
      std::size_t n = 0;
      la_int64_t offset = 0;
      const int got_block = archive_read_data_block(a, &block, &n, &offset);
      if (got_block == ARCHIVE_EOF) {
        if (sparse && declared && !append_zeros(*m.data, size - std::min(size, m.data->size()), why)) {
          error = member + why;
          return false;
        }
        break;
      }
      if (got_block != ARCHIVE_OK || offset < 0 || static_cast<std::uint64_t>(offset) < m.data->size()) {
        error = member + why_of(a, "the member does not decode");
        return false;
      }
      const std::uint64_t hole = static_cast<std::uint64_t>(offset) - m.data->size();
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
  out.iso9660 = archive_format(a) == ARCHIVE_FORMAT_ISO9660;
  return true;
}

}  // namespace

std::string iso9660_volume_id(const std::uint8_t* head, std::size_t size) {
  if (size < ISO_DESCRIPTOR + ISO_VOLUME_ID + ISO_VOLUME_ID_BYTES) return {};
  const std::uint8_t* d = head + ISO_DESCRIPTOR;
  if (d[0] != 1 || std::memcmp(d + 1, "CD001", 5) != 0) return {};
  std::string id(reinterpret_cast<const char*>(d + ISO_VOLUME_ID), ISO_VOLUME_ID_BYTES);
  while (!id.empty() && (id.back() == ' ' || id.back() == '\0')) id.pop_back();
  return id;
}

bool read_archive_memory(const std::uint8_t* data, std::size_t size, const std::string& name,
                         const ArchiveLimits& limits, ArchiveContents& out, std::string& error) {
  ArchiveHandle h;
  support_formats(h.a);
  if (archive_read_open_memory(h.a, data, size) != ARCHIVE_OK) {
    error = "'" + name + "': " + why_of(h.a, "not an archive");
    return false;
  }
  if (!read_members(h.a, name, limits, out, error)) return false;
  if (out.iso9660) out.volume_id = iso9660_volume_id(data, size);
  return true;
}

bool read_archive_file(const std::string& path, const ArchiveLimits& limits, ArchiveContents& out,
                       std::string& error) {
  ArchiveHandle h;
  support_formats(h.a);
  if (archive_read_open_filename(h.a, path.c_str(), 64 * 1024) != ARCHIVE_OK) {
    error = "'" + path + "': " + why_of(h.a, "not an archive");
    return false;
  }
  if (!read_members(h.a, path, limits, out, error)) return false;
  if (out.iso9660) {
    std::vector<std::uint8_t> head(ISO_DESCRIPTOR + 2048);
    const long n = read_host_file_head(path, head.data(), head.size());
    if (n > 0) out.volume_id = iso9660_volume_id(head.data(), static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace dosinst
