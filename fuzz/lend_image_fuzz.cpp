// libFuzzer target for lending an image to a host program: any bytes are
// opened as a FAT image and its files copied into a private folder, as a
// program start does. Nothing may be made outside that folder, no link may
// be made in it, and what it holds may not exceed the image's own size.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/drives/image_extract.h"
#include "platform/fat/block_device.h"
#include "platform/fat/fat_volume.h"

namespace {

namespace fs = std::filesystem;
fs::path top;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "lend_image_fuzz: %s\n", what.c_str());
  std::fflush(stderr);
  __builtin_trap();
}

void remove_top() {
  std::error_code ignored;
  if (!top.empty()) fs::remove_all(top, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/dosinst-fuzz-lend-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) fail("mkdtemp in " + pattern);
  top = fs::canonical(pattern);
  std::atexit(remove_top);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  dosinst::MemoryDevice image(std::vector<std::uint8_t>(data, data + size));
  std::string error;
  auto volume = dosinst::FatVolume::open(image, error);
  if (!volume) return 0;
  const fs::path lent = top / "lent";
  if (::mkdir(lent.c_str(), 0700) != 0) fail("mkdir " + lent.string());
  if (!dosinst::extract_volume(*volume, lent.string(), error) && error.empty())
    fail("failed without a message");
  std::uint64_t bytes = 0;
  for (const auto& e : fs::recursive_directory_iterator(top)) {
    const std::string path = e.path().string();
    if (e.path() != lent && path.compare(0, lent.string().size() + 1, lent.string() + "/") != 0)
      fail("made " + path);
    if (e.is_symlink()) fail("a link: " + path);
    if (e.is_regular_file()) bytes += e.file_size();
  }
  if (bytes > size) fail("lent " + std::to_string(bytes) + " bytes of an image of " + std::to_string(size));
  dosinst::remove_extracted(lent.string());
  if (fs::exists(lent)) fail("the lent folder stays");
  return 0;
}
