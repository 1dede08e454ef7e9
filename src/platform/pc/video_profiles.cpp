// The display hardware a host run can pretend to have (`--video`).
#include <cstring>

#include "platform/pc/simulated_pc.h"

namespace dosinst {

namespace {

// F000:FFF0: a far jump to F000:E05B, then the BIOS date 01/01/92.
void standard_rom(VideoProfile& p) {
  const std::uint8_t tail[16] = {0xEA, 0x5B, 0xE0, 0x00, 0xF0, '0',  '1',  '/',
                                 '0',  '1',  '/',  '9',  '2',  0x00, 0xFC, 0x00};
  std::memcpy(p.rom_tail, tail, sizeof tail);
}

VideoProfile dcc_machine(const char* name, std::uint8_t code, bool color_crtc) {
  VideoProfile p;
  p.name = name;
  standard_rom(p);
  p.dcc_supported = true;
  p.dcc_code = code;
  p.crtc_3d4 = color_crtc;
  p.crtc_3b4 = !color_crtc;
  return p;
}

VideoProfile ega_machine(const char* name, std::uint8_t switches, bool color_crtc) {
  VideoProfile p;
  p.name = name;
  standard_rom(p);
  p.ega_supported = true;
  p.ega_bl = 3;
  p.ega_cl = switches;
  p.crtc_3d4 = color_crtc;
  p.crtc_3b4 = !color_crtc;
  return p;
}

// A monochrome card whose status port shows `bits` in bits 4 to 6 and, when
// `retrace` is set, bit 7 low during vertical retrace, about one read in 25.
VideoProfile mono_machine(const char* name, std::uint8_t bits, bool retrace) {
  VideoProfile p;
  p.name = name;
  standard_rom(p);
  p.crtc_3b4 = true;
  p.status_port = [bits, retrace](std::uint64_t n) -> std::uint8_t {
    if (!retrace) return bits;
    return static_cast<std::uint8_t>(bits | (n % 25 == 24 ? 0x00 : 0x80));
  };
  return p;
}

std::vector<VideoProfile> make_profiles() {
  std::vector<VideoProfile> all;
  VideoProfile vga = dcc_machine("vga", 8, true);
  vga.ega_supported = true;
  vga.ega_bl = 3;
  vga.ega_cl = 9;
  all.push_back(vga);
  all.push_back(dcc_machine("vga-mono", 7, false));
  all.push_back(dcc_machine("mcga", 12, true));
  all.push_back(dcc_machine("mcga-mono", 11, true));
  all.push_back(ega_machine("ega", 9, true));
  all.push_back(ega_machine("ega-mono", 11, false));

  VideoProfile cga;
  cga.name = "cga";
  standard_rom(cga);
  cga.crtc_3d4 = true;
  all.push_back(cga);

  all.push_back(mono_machine("mda", 0x00, false));
  all.push_back(mono_machine("hercules", 0x70, true));
  all.push_back(mono_machine("hercules-plus", 0x10, true));
  all.push_back(mono_machine("hercules-incolor", 0x50, true));

  // No far jump at the reset entry, but a BIOS date: the probes run and find nothing.
  VideoProfile none;
  none.name = "none";
  standard_rom(none);
  none.rom_tail[0] = 0xE9;
  all.push_back(none);

  // A far jump elsewhere and no date: the ROM is not recognised.
  VideoProfile unknown;
  unknown.name = "unknown-bios";
  const std::uint8_t tail[5] = {0xEA, 0x00, 0x10, 0x00, 0xF0};
  std::memcpy(unknown.rom_tail, tail, sizeof tail);
  all.push_back(unknown);
  return all;
}

}  // namespace

const std::vector<VideoProfile>& video_profiles() {
  static const std::vector<VideoProfile> profiles = make_profiles();
  return profiles;
}

const VideoProfile* find_video_profile(const std::string& name) {
  for (const auto& p : video_profiles())
    if (p.name == name) return &p;
  return nullptr;
}

}  // namespace dosinst
