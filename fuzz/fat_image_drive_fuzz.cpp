// libFuzzer target for the drive over a FAT image file, as `-d C:=disk.img`
// makes it: any bytes are written to a file and opened as a whole volume,
// else as its first FAT partition, else as partitions 1 and 5 of a table.
// Of a drive that opens, the labels and free space are read, the names of
// its volume resolved, opened and read whole; then a directory and files
// are made, written, cut and removed, the drive set aside and finished.
// Nothing may crash or hang, and a volume the drive accepted and finished
// must open again: the drive never leaves a sound volume damaged.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/drives/drive_fat_image.h"
#include "platform/fat/fat_volume.h"
#include "platform/fat/image_source.h"

namespace {

namespace fs = std::filesystem;
fs::path top;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "fat_image_drive_fuzz: %s\n", what.c_str());
  std::fflush(stderr);
  __builtin_trap();
}

void remove_top() {
  std::error_code ignored;
  if (!top.empty()) fs::remove_all(top, ignored);
}

bool write_file(const std::string& path, const std::uint8_t* data, std::size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = true;
  for (std::size_t at = 0; ok && at < size;) {
    const ssize_t n = ::write(fd, data + at, size - at);
    ok = n > 0;
    if (ok) at += static_cast<std::size_t>(n);
  }
  return ::close(fd) == 0 && ok;
}

// Names to look up: those of the volume when it is a whole one, a few
// levels deep, and some it may not have.
void names_of(const std::uint8_t* data, std::size_t size, std::vector<dosinst::DriveParts>& out) {
  out = {{"INSTALL.TXT"}, {"SUB"}, {"SUB", "DEEPER", "X.TXT"}, {"a long name.txt"}, {"BIG.DAT"}};
  dosinst::MemoryImage image(data, size);
  std::string error;
  auto volume = dosinst::FatVolume::open(image, error);
  if (!volume) return;
  for (const dosinst::FatEntry& e : volume->list(volume->root())) {
    if (out.size() > 60) return;
    out.push_back({e.name});
    if (e.is_directory())
      for (const dosinst::FatEntry& inner : volume->list(e))
        if (out.size() <= 60) out.push_back({e.name, inner.name});
  }
}

void use(dosinst::FatImageDrive& drive, const std::vector<dosinst::DriveParts>& names) {
  drive.labels();
  std::uint64_t bytes = 0;
  drive.free_space(bytes);
  char buffer[8192];
  for (const dosinst::DriveParts& parts : names) {
    dosinst::DriveParts matched;
    drive.resolve(parts, matched);
    if (drive.is_dir(parts)) continue;
    const int f = drive.open(parts, dosinst::OpenMode::read);
    if (f < 0) continue;
    std::uint64_t size = 0, total = 0;
    drive.file_size(f, size);
    for (long n; (n = drive.read(f, buffer, sizeof buffer)) > 0;) total += static_cast<std::uint64_t>(n);
    if (total > size) fail("read more than the file's size");
    dosinst::FileIdentity id;
    drive.identity(f, id);
    drive.close(f);
  }
  drive.make_dir({"NEWDIR"});
  const std::string text(5000, 'x');
  for (int i = 0; i < 3; ++i) {
    const int f = drive.open({"NEWDIR", "F" + std::to_string(i)}, dosinst::OpenMode::write_create);
    if (f < 0) continue;
    drive.write(f, text.data(), 1200 * static_cast<std::size_t>(i + 1));
    if (i == 1) drive.truncate(f);
    drive.close(f);
  }
  drive.remove({"NEWDIR", "F0"});
  std::string why;
  drive.remove_dir({"NEWDIR"}, why);  // not empty
  for (const dosinst::DriveParts& parts : names) {
    if (drive.is_dir(parts)) continue;
    const int f = drive.open(parts, dosinst::OpenMode::write_append);
    if (f < 0) continue;
    drive.write(f, "more", 4);
    drive.close(f);
    drive.remove(parts);
    break;
  }
  drive.set_aside(why);
  drive.forget_names();
  drive.is_dir({"NEWDIR"});
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/dosinst-fuzz-fatdrive-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) fail("mkdtemp in " + pattern);
  top = fs::canonical(pattern);
  std::atexit(remove_top);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = (top / "disk.img").string();
  if (!write_file(path, data, size)) fail("cannot write " + path);
  std::vector<dosinst::DriveParts> names;
  names_of(data, size, names);
  for (const int partition : {0, 1, 5}) {
    std::string error;
    auto drive = dosinst::FatImageDrive::open(path, partition, error);
    if (!drive) {
      if (error.empty()) fail("refused without a message");
      continue;
    }
    use(*drive, names);
    const bool finished = drive->finish(error);
    drive.reset();
    if (finished && !dosinst::FatImageDrive::open(path, partition, error))
      fail("a finished volume no longer opens: " + error);
    break;
  }
  return 0;
}
