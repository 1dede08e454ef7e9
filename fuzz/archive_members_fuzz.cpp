// libFuzzer target for archives: any bytes are read as an archive held in
// memory (every format and filter the reader allows), within small limits;
// of an archive that reads, every member lies within the limits and has a
// clean path, the set is laid out, and every member that is a disk image is
// opened and its volume walked.
#include <cstddef>
#include <cstdint>
#include <string>

#include "disk_walk.h"
#include "platform/archive/archive_reader.h"
#include "platform/archive/archive_set.h"
#include "platform/images/image_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  dosinst::ArchiveLimits limits;
  limits.total = 8 << 20;
  limits.in_memory = 8 << 20;
  limits.members = 256;
  dosinst::ArchiveContents contents;
  std::string error;
  if (!dosinst::read_archive_memory(data, size, "fuzz", limits, contents, error)) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  std::uint64_t total = 0;
  for (const dosinst::ArchiveMember& m : contents.members) {
    if (m.path.empty() || m.path[0] == '/') __builtin_trap();
    for (std::size_t start = 0; start <= m.path.size();) {
      std::size_t end = m.path.find('/', start);
      if (end == std::string::npos) end = m.path.size();
      const std::string part = m.path.substr(start, end - start);
      if (part.empty() || part == "." || part == "..") __builtin_trap();
      start = end + 1;
    }
    if (m.data) total += m.data->size();
  }
  if (total > limits.total || contents.members.size() > limits.members) __builtin_trap();
  dosinst::SetLayout layout;
  dosinst::archive_layout(contents, layout, error);
  for (dosinst::ArchiveMember& m : contents.members) {
    if (!m.data || !m.data->in_memory()) continue;
    auto image = dosinst::open_disk_image(m.data->memory(), static_cast<std::size_t>(m.data->size()), error);
    if (image) dosinst::fuzzing::walk_volume(*image);
  }
  return 0;
}
