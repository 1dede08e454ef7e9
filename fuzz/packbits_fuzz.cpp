// libFuzzer target for SCOPY's unpacking: any bytes are a packed file on the
// distribution disk, unpacked into C:\APP on the in-memory machine. The
// result must be the records decoded one by one (a control byte 0..127
// copies the next control + 1 bytes, 129..255 repeats the next byte
// 257 - control times, 128 stands for nothing; a record cut short gives what
// it holds), and every file must be closed afterwards.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "support/memory_dos.h"
#include "transfer/scopy.h"

namespace {

std::string decoded(const std::uint8_t* data, std::size_t size) {
  std::string out;
  for (std::size_t i = 0; i < size;) {
    const unsigned control = data[i++];
    if (control < 128) {
      const std::size_t count = std::min<std::size_t>(control + 1, size - i);
      out.append(reinterpret_cast<const char*>(data + i), count);
      i += count;
    } else if (control > 128 && i < size) {
      out.append(257 - control, static_cast<char>(data[i++]));
    } else if (control > 128) {
      break;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  dosinst::testing::MemoryDos dos;
  dos.add_disk({"DISK1"});
  dos.add_drive('C');
  dos.put_dir("C:\\APP");
  dos.put_file("IN.PAK", std::string(reinterpret_cast<const char*>(data), size));
  // An old, longer destination must not leave its tail behind.
  dos.put_file("C:\\APP\\OUT.DAT", std::string(size * 2 + 1, 'x'));
  if (!dosinst::unpack_file(dos, "C:\\APP", "A:\\IN.PAK", "OUT.DAT")) __builtin_trap();
  if (dos.file("C:\\APP\\OUT.DAT") != decoded(data, size)) __builtin_trap();
  if (dos.open_handles() != 0) __builtin_trap();
  return 0;
}
