// The display hardware as the identification sees it: the BIOS ROM at
// segment F000h, two video BIOS functions and the adapters' I/O ports.
#pragma once

#include <cstdint>

namespace dosinst {

struct VideoRegs {
  std::uint16_t ax = 0;
  std::uint16_t bx = 0;
  std::uint16_t cx = 0;
};

class Hardware {
 public:
  virtual ~Hardware() = default;
  // Bytes and little-endian words of the ROM at F000:offset.
  virtual std::uint8_t rom_byte(std::uint16_t offset) = 0;
  virtual std::uint16_t rom_word(std::uint16_t offset) = 0;
  // INT 10h: the registers in, the registers out.
  virtual void video_bios(VideoRegs& regs) = 0;
  virtual void port_out(std::uint16_t port, std::uint8_t value) = 0;
  virtual std::uint8_t port_in(std::uint16_t port) = 0;
};

}  // namespace dosinst
