// td0-write: a TeleDisk image of a raw floppy image, for the end-to-end
// cases that need one (no Debian tool writes TeleDisk images).
//   td0-write [--advanced] RAW CYLINDERS HEADS SECTORS OUT
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "support/td0_writer.h"

int main(int argc, char** argv) {
  const bool advanced = argc > 1 && std::strcmp(argv[1], "--advanced") == 0;
  char** args = argv + (advanced ? 2 : 1);
  if (argc - (advanced ? 2 : 1) != 5) {
    std::fprintf(stderr, "usage: td0-write [--advanced] RAW CYLINDERS HEADS SECTORS OUT\n");
    return 64;
  }
  std::ifstream in(args[0], std::ios::binary);
  const std::vector<std::uint8_t> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const unsigned cylinders = static_cast<unsigned>(std::atoi(args[1]));
  const unsigned heads = static_cast<unsigned>(std::atoi(args[2]));
  const unsigned sectors = static_cast<unsigned>(std::atoi(args[3]));
  if (!in.is_open() || raw.size() != std::size_t{cylinders} * heads * sectors * 512) {
    std::fprintf(stderr, "td0-write: '%s' is not an image of that geometry\n", args[0]);
    return 1;
  }
  const auto image =
      dosinst::testing::write_td0(dosinst::testing::td0_tracks_of(raw, cylinders, heads, sectors), advanced);
  std::ofstream out(args[4], std::ios::binary);
  out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  return out.good() ? 0 : 1;
}
