/*
 * Turns a host path into a set of disks with their labels. A folder is walked into a list of
 * entries for find_set; a file is tried as a single disk image first, and read as an archive when
 * its format says so. Images on the host and images among archive members are opened by parallel
 * functions that share the format check. They are opened here to prove them readable as images and
 * to read their labels, then closed again, while an archive's contents stay in the result.
 */
#include "platform/archive/set_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/archive/archive_set.h"
#include "platform/drives/image_file.h"
#include "platform/fat/fat_volume.h"
#include "platform/host/host_files.h"
#include "platform/images/sector_image.h"
#include "platform/streams/output.h"

namespace dosinst {

namespace {

// An ImageDisk or TeleDisk file holds little more than the floppy it stands for.
constexpr std::uint64_t ENCODED_IMAGE_MAX_BYTES = 2 * SECTOR_IMAGE_MAX_BYTES;

// A source that reads another one it does not own.
class Borrowed : public ImageSource {
 public:
  // The source must outlive this object, which keeps only a reference to it.
  explicit Borrowed(ImageSource& source) : source_(source) {}
  std::uint64_t size() const override { return source_.size(); }
  bool read_at(std::uint64_t offset, void* buffer, std::size_t count) override {
    return source_.read_at(offset, buffer, count);
  }

 private:
  ImageSource& source_;
};

bool is_image(ImageFormat f) {
  return f == ImageFormat::raw || f == ImageFormat::imd || f == ImageFormat::td0;
}

// An image without a volume that FatVolume can open is no error: it simply has no labels.
std::vector<std::string> labels_of(ImageSource& source) {
  std::string error;
  auto volume = FatVolume::open(source, error);
  return volume ? volume->labels() : std::vector<std::string>();
}

// The entries below `root` (a host folder), links not followed.
bool walk(const std::string& root, const std::string& relative, int depth, std::vector<SetEntry>& out,
          std::string& error) {
  const std::string dir = relative.empty() ? root : root + "/" + relative;
  std::vector<std::string> names;
  if (!host_dir_names(dir, names)) {
    error = "'" + dir + "': " + std::strerror(errno);
    return false;
  }
  // Sorted so that the entries come out in the same order whatever order the host lists them in.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    // Checked before each entry is added, and out is shared by the whole recursion, so the limit
    // holds for the tree and not for each folder.
    if (out.size() >= SET_SEARCH_ENTRIES) {
      error = "'" + root + "': more than " + std::to_string(SET_SEARCH_ENTRIES) + " entries within " +
              std::to_string(SET_SEARCH_DEPTH) + " levels";
      return false;
    }
    const std::string path = relative.empty() ? name : relative + "/" + name;
    const HostKind kind = host_kind(root + "/" + path, false);
    if (kind == HostKind::directory) {
      out.push_back({path, true, false});
      // The top call has depth 1. A folder at the last level is still listed, as it may be a disk
      // itself, but not entered.
      if (depth < SET_SEARCH_DEPTH && !walk(root, path, depth + 1, out, error)) return false;
    } else if (kind == HostKind::regular) {
      // A file that cannot be opened is listed as no image, so one unreadable file does not stop
      // the search.
      std::string ignored;
      auto file = ImageFile::open(root + "/" + path, ignored);
      out.push_back({path, false, file != nullptr && is_image(image_format_of(*file))});
    }
  }
  return true;
}

}  // namespace

// Only the head is read, cut to the source's size for a short file; the full size goes along for
// the detection.
ImageFormat image_format_of(ImageSource& source) {
  std::vector<std::uint8_t> head(
      static_cast<std::size_t>(std::min<std::uint64_t>(source.size(), IMAGE_FORMAT_HEAD_BYTES)));
  if (!source.read_at(0, head.data(), head.size())) return ImageFormat::unknown;
  return detect_image_format(head.data(), head.size(), source.size());
}

std::unique_ptr<ImageSource> open_image_file(const std::string& path, ImageFormat& format,
                                             std::string& error) {
  std::unique_ptr<ImageFile> file = ImageFile::open(path, error);
  if (file == nullptr) return nullptr;
  format = image_format_of(*file);
  // A raw image needs no decoding, so the open file itself is the source.
  if (format == ImageFormat::raw) return file;
  if (!is_image(format)) {
    error = "'" + path + "' is not a disk image: the file is " + image_format_name(format);
    return nullptr;
  }
  // Checked before the buffer is made, because an encoded image is read into memory whole.
  if (file->size() > ENCODED_IMAGE_MAX_BYTES) {
    error = "'" + path + "': larger than any floppy image";
    return nullptr;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file->size()));
  if (!file->read_at(0, bytes.data(), bytes.size())) {
    error = "'" + path + "' cannot be read";
    return nullptr;
  }
  // A decoded image owns its sectors: the file's bytes may go.
  auto decoded = open_disk_image(bytes.data(), bytes.size(), error);
  if (decoded == nullptr) error = "'" + path + "': " + error;
  return decoded;
}

// For a raw image the result reads from the store, which must then outlive it.
std::unique_ptr<ImageSource> open_image_member(MemberStore& store, std::string& error) {
  const ImageFormat format = image_format_of(store);
  if (format == ImageFormat::raw) return std::make_unique<Borrowed>(store);
  if (!is_image(format)) {
    error = std::string("not a disk image: the member is ") + image_format_name(format);
    return nullptr;
  }
  // The decoder needs the bytes in one piece in memory, and memory() is null for a member that
  // went to a file.
  if (!store.in_memory() || store.size() > ENCODED_IMAGE_MAX_BYTES) {
    error = "larger than any floppy image";
    return nullptr;
  }
  return open_disk_image(store.memory(), static_cast<std::size_t>(store.size()), error);
}

bool find_set_at(const std::string& path, const ArchiveLimits& limits, FoundSet& out, std::string& error) {
  out = FoundSet();
  out.path = path;
  const HostKind kind = host_kind(path);
  if (kind == HostKind::missing) {
    error = "'" + path + "': " + std::strerror(errno);
    return false;
  }
  if (kind == HostKind::directory) {
    std::vector<SetEntry> entries;
    if (!walk(path, "", 1, entries, error)) return false;
    // With one_disk false, a folder without any recognised disk is an error rather than a disk
    // itself.
    if (!find_set(entries, false, out.layout, error)) {
      error = "'" + path + "': " + error;
      return false;
    }
    for (const std::string& disk : out.layout.disks) {
      // The layout's paths are relative to the folder, so the host path is put in front. Folder
      // disks get no labels.
      FoundDisk d{path + "/" + disk, out.layout.shape == SetShape::folders, {}};
      if (!d.folder) {
        ImageFormat format;
        // The walk judged the image by its head alone; opening it decodes the rest, so a damaged
        // one fails the whole set here.
        auto source = open_image_file(d.name, format, error);
        if (source == nullptr) return false;
        d.labels = labels_of(*source);
      }
      out.disks.push_back(std::move(d));
    }
    return true;
  }
  ImageFormat format;
  std::string image_error;
  if (auto source = open_image_file(path, format, image_error)) {
    out.layout.shape = SetShape::images;
    // A lone image is a set of one, named by the given path itself.
    out.layout.disks = {path};
    out.disks.push_back({path, false, labels_of(*source)});
    return true;
  }
  if (format != ImageFormat::archive && format != ImageFormat::iso9660) {
    error = image_error;
    return false;
  }
  out.archive = true;
  if (!read_archive_file(path, limits, out.contents, error)) return false;
  if (!archive_layout(out.contents, out.layout, error)) {
    error = "'" + path + "': " + error;
    return false;
  }
  // The whole archive stands for one folder disk under its own path. Only an ISO 9660 image can
  // give it a label, its volume identifier.
  if (out.layout.shape == SetShape::one_disk) {
    FoundDisk d{path, true, {}};
    if (out.contents.iso9660 && !out.contents.volume_id.empty()) d.labels = {out.contents.volume_id};
    out.disks.push_back(std::move(d));
    return true;
  }
  for (const std::string& disk : out.layout.disks) {
    // Here the name is the member's path within the archive, without the archive's own path.
    FoundDisk d{disk, out.layout.shape == SetShape::folders, {}};
    if (!d.folder)
      for (ArchiveMember& m : out.contents.members)
        if (m.path == disk && m.data) {
          // The source may only borrow the member's store, so it ends with this block while the
          // store stays in out.contents.
          auto source = open_image_member(*m.data, error);
          if (source == nullptr) {
            error = "'" + path + "', member '" + disk + "': " + error;
            return false;
          }
          d.labels = labels_of(*source);
        }
    out.disks.push_back(std::move(d));
  }
  return true;
}

// Gives one line for each disk, numbered from 1 in the set's order. Folder disks of a set have no
// labels and show "(no label)".
std::vector<std::string> set_listing(const FoundSet& set) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < set.disks.size(); ++i) {
    const FoundDisk& d = set.disks[i];
    std::string labels;
    for (const std::string& l : d.labels) labels += (labels.empty() ? "" : ", ") + shown(l);
    lines.push_back(std::to_string(i + 1) + "  " + shown(d.name) + "  " +
                    (labels.empty() ? "(no label)" : labels));
  }
  return lines;
}

}  // namespace dosinst
