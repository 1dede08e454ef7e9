/*
 * Works out which display is fitted and turns it into a monitor table row. After a check of the
 * ROM, up to four probes run, from BIOS calls down to the bare ports, and share one state: each of
 * the first three, when it gets an answer, switches off later ones. detect_monitor() then looks
 * the resulting value up, and a value without a row there gives no monitor.
 */
#include "display/identify.h"

namespace dosinst {

namespace {

// Indexed by the code the BIOS returns in BL: code 8 gives 0x0505, which detect_monitor() maps to
// row 1, Color VGA. A zero entry has no row there.
constexpr std::uint16_t dcc_table[13] = {0x0000, 0x0101, 0x0202, 0x0000, 0x0303, 0x0103, 0x0000,
                                         0x0405, 0x0505, 0x0000, 0x0304, 0x0404, 0x0504};
constexpr std::uint8_t ega_display_table[8] = {0x02, 0x03, 0x01, 0x02, 0x03, 0x01, 0x00, 0x00};

constexpr std::uint16_t CRTC_COLOR = 0x3D4;
constexpr std::uint16_t CRTC_MONO = 0x3B4;
constexpr std::uint16_t STATUS_MONO = 0x3BA;

// One identification: the value found so far and which probes still run.
struct VideoProbeState {
  Hardware& hw;
  std::uint16_t display_id = 0;
  bool enabled[4] = {true, false, false, false};
};

void probe_dcc(VideoProbeState& s) {
  VideoRegs regs;
  regs.ax = 0x1A00;
  s.hw.video_bios(regs);
  if ((regs.ax & 0xFF) != 0x1A) return;
  const unsigned code = regs.bx & 0xFF;
  // A code past the table yields 0, yet the later probes are still switched off, because the BIOS
  // did answer.
  s.display_id = code < 13 ? dcc_table[code] : 0;
  s.enabled[1] = s.enabled[2] = s.enabled[3] = false;
}

void probe_ega(VideoProbeState& s) {
  VideoRegs regs;
  regs.ax = 0x1200;
  regs.bx = 0x0010;
  s.hw.video_bios(regs);
  // BL still holding the 0x10 put in means that the call was not answered, so the later probes
  // stay enabled.
  if ((regs.bx & 0xFF) == 0x10) return;
  const unsigned switches = regs.cx & 0xFF;
  // The lowest switch bit is dropped: switches 9 give index 4, hence 0x0303, Color EGA. Above 15
  // the index would leave the table.
  s.display_id =
      switches <= 15 ? static_cast<std::uint16_t>((ega_display_table[switches >> 1] << 8) | 0x03) : 0;
  s.enabled[2] = s.enabled[3] = false;
}

void probe_cga(VideoProbeState& s) {
  if (!crtc_present(s.hw, CRTC_COLOR)) return;
  s.display_id = 0x0202;
  s.enabled[3] = false;
}

void probe_mono(VideoProbeState& s) {
  if (!crtc_present(s.hw, CRTC_MONO)) return;
  switch (identify_hercules(s.hw)) {
    case HerculesKind::plain_mono: s.display_id = 0x0101; break;
    case HerculesKind::graphics: s.display_id = 0x0180; break;
    case HerculesKind::graphics_plus: s.display_id = 0x0181; break;
    case HerculesKind::incolor: s.display_id = 0x0382; break;
  }
}

struct ProbeEntry {
  void (*probe)(VideoProbeState&);
};
// Order matters: a probe's place here is its index in enabled, and it can hold back only those
// behind it.
constexpr ProbeEntry probe_table[4] = {{probe_dcc}, {probe_ega}, {probe_cga}, {probe_mono}};

bool rom_recognised(Hardware& hw) {
  if (hw.rom_byte(0xFFF0) == 0xEA) return hw.rom_word(0xFFF1) == 0xE05B && hw.rom_word(0xFFF3) == 0xF000;
  return hw.rom_byte(0xFFF7) == '/' && hw.rom_byte(0xFFFA) == '/';
}

// Reads the status port up to `reads` times; true when bits 4 to 6 gave
// `wanted` every time. Stops at the first other value.
bool status_steady(Hardware& hw, std::uint8_t wanted, int reads) {
  for (int i = 0; i < reads; ++i)
    if ((hw.port_in(STATUS_MONO) & 0x70) != wanted) return false;
  return true;
}

}  // namespace

bool crtc_present(Hardware& hw, std::uint16_t index_port) {
  const auto data_port = static_cast<std::uint16_t>(index_port + 1);
  // Register 0x0F is overwritten, read back and then restored; the index port itself is left at
  // 0x0F.
  hw.port_out(index_port, 0x0F);
  const std::uint8_t kept = hw.port_in(data_port);
  hw.port_out(data_port, 0x66);
  // The settling pause: an empty counted loop the compiler may not remove.
  for (int i = 0; i < 256; ++i) __asm__ volatile("");
  const std::uint8_t seen = hw.port_in(data_port);
  hw.port_out(data_port, kept);
  return seen == 0x66;
}

HerculesKind identify_hercules(Hardware& hw) {
  if (status_steady(hw, 0x50, 100)) return HerculesKind::incolor;
  if (status_steady(hw, 0x10, 100)) return HerculesKind::graphics_plus;
  const std::uint8_t reference = hw.port_in(STATUS_MONO) & 0x80;
  int differing = 0;
  for (int i = 0; i < 32768; ++i) {
    // The 26th read whose top bit differs from the reference decides; a bit that changes less
    // often in 32768 reads means plain mono.
    if ((hw.port_in(STATUS_MONO) & 0x80) != reference && ++differing > 25) return HerculesKind::graphics;
  }
  return HerculesKind::plain_mono;
}

std::uint16_t identify_video(Hardware& hw) {
  if (!rom_recognised(hw)) return ROM_UNRECOGNISED;
  VideoProbeState state{hw};
  state.enabled[1] = state.enabled[2] = state.enabled[3] = true;
  for (int i = 0; i < 4; ++i)
    if (state.enabled[i]) probe_table[i].probe(state);
  return state.display_id;
}

std::optional<int> detect_monitor(Hardware& hw) {
  struct IdentifiedMonitor {
    std::uint16_t display_id;
    int monitor_index;
  };
  static constexpr IdentifiedMonitor rows[11] = {{0x0101, 4}, {0x0103, 2}, {0x0180, 5}, {0x0181, 6},
                                                 {0x0202, 8}, {0x0303, 3}, {0x0382, 7}, {0x0404, 10},
                                                 {0x0405, 0}, {0x0504, 9}, {0x0505, 1}};
  const std::uint16_t id = identify_video(hw);
  for (const auto& row : rows)
    if (row.display_id == id) return row.monitor_index;
  return std::nullopt;
}

}  // namespace dosinst
