/*
 * Copies, checks and hashes whole files using only the basic calls of Drive, so it works between
 * drives of different kinds. keep and put_back are the same copy in opposite directions, both done
 * by copy_entry.
 */
#include "platform/machine/drive.h"

#include <vector>

#include "platform/log/sha256.h"

namespace dosinst {

namespace {

constexpr std::size_t CHUNK = 1 << 16;

// Copies the file `source` of `from` into `dest` of `to`, whose attributes
// become `set` (its mode, else that of the source); the source's own in `got`.
bool copy_entry(Drive& from, const DriveParts& source, Drive& to, const DriveParts& dest, KeptAttributes set,
                KeptAttributes& got) {
  const int in = from.open(source, OpenMode::read);
  if (in < 0) return false;
  const int out = to.open(dest, OpenMode::write_create);
  if (out < 0) {
    from.close(in);
    return false;
  }
  // The destination may already exist and be longer, so its old contents go first.
  bool copied = to.truncate(out);
  std::vector<char> buffer(CHUNK);
  while (copied) {
    const long n = from.read(in, buffer.data(), buffer.size());
    if (n <= 0) {
      // Zero is the end of the file and a success; a negative count is a failed read.
      copied = n == 0;
      break;
    }
    copied = to.write(out, buffer.data(), static_cast<std::size_t>(n)) == n;
  }
  std::uint32_t bits = 0;
  if (from.attributes(in, bits)) got.mode = bits;
  FileStamp stamp;
  if (from.stamp(in, stamp)) got.stamp = stamp;
  // Only the mode falls back to the source's; a stamp is set only when the caller gave one.
  if (!set.mode) set.mode = got.mode;
  copied = copied && (!set.mode || to.set_attributes(out, *set.mode));
  // Set after the last write, which would otherwise change the time again.
  copied = copied && (!set.stamp || to.set_stamp(out, *set.stamp));
  // close comes first in the condition so that it runs even after a failed copy; its own failure
  // also fails the copy.
  copied = to.close(out) && copied;
  from.close(in);
  return copied;
}

}  // namespace

// Owner-only, as a kept copy of a private file must stay.
constexpr std::uint32_t KEPT_ATTRIBUTES = 0600;

bool Drive::keep(const DriveParts& parts, Drive& store, const std::string& name, KeptAttributes& attributes) {
  if (copy_entry(*this, parts, store, {name}, KeptAttributes{KEPT_ATTRIBUTES, {}}, attributes)) return true;
  // Removes a partly written copy, and with it any earlier entry of that name.
  store.remove({name});
  return false;
}

bool Drive::put_back(const DriveParts& parts, Drive& store, const std::string& name,
                     const KeptAttributes& attributes) {
  KeptAttributes kept;
  return copy_entry(store, {name}, *this, parts, attributes, kept);
}

bool drive_file_present(Drive& drive, const DriveParts& parts) {
  const int file = drive.open(parts, OpenMode::read);
  if (file < 0) return false;
  drive.close(file);
  return true;
}

bool drive_file_digest(Drive& drive, const DriveParts& parts, std::string& hex, std::uint64_t& bytes) {
  const int file = drive.open(parts, OpenMode::read);
  if (file < 0) return false;
  Sha256 sha;
  std::vector<char> buffer(CHUNK);
  bytes = 0;
  long n;
  while ((n = drive.read(file, buffer.data(), buffer.size())) > 0) {
    sha.update(buffer.data(), static_cast<std::size_t>(n));
    bytes += static_cast<std::uint64_t>(n);
  }
  drive.close(file);
  // `n` still holds the last read: 0 at the end, negative on failure, when `hex` is left alone and
  // `bytes` holds only what was read so far.
  if (n < 0) return false;
  hex = sha.hex();
  return true;
}

}  // namespace dosinst
