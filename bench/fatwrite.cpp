// The FAT writer as a command, for the benchmarks beside mcopy:
//
//   fatwrite IMAGE[@N] SOURCE...
//
// copies each host file SOURCE into the root of the volume (partition N, or
// the whole image or its first FAT partition), and each host directory with
// everything in it, as `mcopy -s SOURCE... ::` does. Names are cut to 8.3.
// Exit status 0 when everything was written, 1 otherwise.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/fat/partition_table.h"
#include "platform/host/image_device.h"

namespace {

using dosinst::FatStatus;
using dosinst::FatWriter;

bool copy_file(FatWriter& w, const std::string& host, const std::vector<std::string>& path) {
  const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  FatStatus status;
  const int f = w.open_file(path, true, false, status);
  bool ok = f >= 0 && w.truncate(f);
  static char buffer[65536];
  for (ssize_t n; ok && (n = ::read(fd, buffer, sizeof buffer)) > 0;)
    ok = w.write(f, buffer, static_cast<std::size_t>(n)) == n;
  ::close(fd);
  if (f >= 0) ok = w.close(f) && ok;
  if (!ok) std::fprintf(stderr, "fatwrite: %s was not written\n", host.c_str());
  return ok;
}

bool copy_tree(FatWriter& w, const std::string& host, std::vector<std::string>& path) {
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) return copy_file(w, host, path);
  const FatStatus made = w.make_dir(path);
  if (made != FatStatus::ok && made != FatStatus::exists) return false;
  DIR* dir = ::opendir(host.c_str());
  if (dir == nullptr) return false;
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(dir))
    if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
  ::closedir(dir);
  bool ok = true;
  for (const std::string& name : names) {
    path.push_back(name);
    ok = copy_tree(w, host + "/" + name, path) && ok;
    path.pop_back();
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: fatwrite IMAGE[@N] SOURCE...\n");
    return 2;
  }
  std::string image_path;
  int partition;
  dosinst::split_partition_suffix(argv[1], image_path, partition);
  std::string error;
  auto image = dosinst::WritableImage::open(image_path, partition, dosinst::host_dos_now, error);
  if (image == nullptr) {
    std::fprintf(stderr, "fatwrite: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  bool ok = true;
  for (int i = 2; i < argc; ++i) {
    std::string source = argv[i];
    while (source.size() > 1 && source.back() == '/') source.pop_back();
    const std::size_t slash = source.rfind('/');
    std::vector<std::string> path{slash == std::string::npos ? source : source.substr(slash + 1)};
    ok = copy_tree(*image->writer, source, path) && ok;
  }
  if (!image->close(error)) {
    std::fprintf(stderr, "fatwrite: %s\n", error.c_str());
    ok = false;
  }
  return ok ? 0 : 1;
}
