// An archive (zip, 7z, lha/lzh, cab, rar, tar and its compressions, ISO
// 9660) read through the archive decoder (archive_calls.h) in one pass: each member's path checked,
// each file read straight into its own store (member_store.h), capped by
// the size the archive declares for it and by a limit on the whole. Nothing
// is unpacked into a host folder by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/archive/member_store.h"

namespace dosinst {

struct ArchiveLimits {
  std::uint64_t total = std::uint64_t{2} << 30;       // all members together
  std::uint64_t in_memory = std::uint64_t{32} << 20;  // a bigger member goes to a private file
  std::uint64_t memory_total = std::uint64_t{256}
                               << 20;  // and so do all once the members in memory hold this
  std::size_t members = 20000;
};

struct ArchiveMember {
  std::string path;  // cleaned (member_path.h), components joined by "/"
  bool directory = false;
  std::unique_ptr<MemberStore> data;  // files only
};

struct ArchiveContents {
  bool iso9660 = false;
  std::string volume_id;               // of an ISO 9660 image, trailing blanks removed
  std::unique_ptr<MemberArena> arena;  // the memory of the members held in memory
  std::vector<ArchiveMember> members;
};

// Reads the archive file `path`. False with `error` naming the archive and,
// where it lies in one, the member (control characters shown as '?'): a member that fails its CRC, is
// encrypted, is a link or a special file, has an unsafe path or decodes to
// more than its declared size; a truncated or unreadable archive; the
// limits exceeded.
bool read_archive_file(const std::string& path, const ArchiveLimits& limits, ArchiveContents& out,
                       std::string& error);
// The same for an archive held in memory, named `name` in messages.
bool read_archive_memory(const std::uint8_t* data, std::size_t size, const std::string& name,
                         const ArchiveLimits& limits, ArchiveContents& out, std::string& error);

// The volume identifier of the ISO 9660 image whose first bytes are `head`
// (at least 32 KiB + 2 KiB), trailing blanks removed; empty when there is none.
std::string iso9660_volume_id(const std::uint8_t* head, std::size_t size);

}  // namespace dosinst
