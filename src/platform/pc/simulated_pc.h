// A simulated PC for the display identification: the ROM, the video BIOS
// and the adapters' ports of a machine described by data.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/hardware.h"

namespace dosinst {

// A simulated PC described by data. Every field has the meaning of the
// machine it stands for; absent features answer as absent hardware does.
struct VideoProfile {
  std::string name;
  std::uint8_t rom_tail[16] = {};  // F000:FFF0 .. F000:FFFF
  bool dcc_supported = false;      // INT 10h AX=1A00h
  std::uint8_t dcc_code = 0;       //   BL on return
  bool ega_supported = false;      // INT 10h AH=12h BL=10h
  std::uint8_t ega_bl = 0;         //   BL on return
  std::uint8_t ega_cl = 0;         //   CL on return (switch setting)
  bool crtc_3d4 = false;           // a CRTC answers at 3D4h/3D5h
  bool crtc_3b4 = false;           // a CRTC answers at 3B4h/3B5h
  // Value of the status port 3BAh at its n-th read (n from 0); empty: 0xFF.
  std::function<std::uint8_t(std::uint64_t)> status_port;
};

// The profiles a host run can choose from, in the order `--video list` shows.
const std::vector<VideoProfile>& video_profiles();
const VideoProfile* find_video_profile(const std::string& name);

class SimulatedPc : public Hardware {
 public:
  explicit SimulatedPc(VideoProfile profile);
  std::uint8_t rom_byte(std::uint16_t offset) override;
  std::uint16_t rom_word(std::uint16_t offset) override;
  void video_bios(VideoRegs& regs) override;
  void port_out(std::uint16_t port, std::uint8_t value) override;
  std::uint8_t port_in(std::uint16_t port) override;

  // What the identification touched.
  std::uint64_t port_reads = 0;
  std::uint64_t port_writes = 0;
  std::uint64_t status_reads = 0;
  std::uint8_t crtc_register(std::uint16_t index_port, std::uint8_t reg) const;

 private:
  struct Crtc {
    std::uint8_t index = 0;
    std::uint8_t regs[32] = {};
  };
  Crtc* crtc_at(std::uint16_t port);
  const Crtc* crtc_at(std::uint16_t port) const;
  VideoProfile profile_;
  Crtc color_;
  Crtc mono_;
};

}  // namespace dosinst
