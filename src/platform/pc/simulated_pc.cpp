/*
 * Answers ROM, video BIOS and port accesses from a VideoProfile, so that display probes run
 * without the real hardware. Port accesses go through crtc_at, which picks the colour or the mono
 * register set, or none. An index port write selects the register that data port accesses then
 * reach, so it must come first. The counters also count accesses that no adapter answers.
 */
#include "platform/pc/simulated_pc.h"

#include <utility>

namespace dosinst {

namespace {
constexpr std::uint16_t CRTC_COLOR = 0x3D4;
constexpr std::uint16_t CRTC_MONO = 0x3B4;
constexpr std::uint16_t STATUS_MONO = 0x3BA;
constexpr std::uint8_t FLOATING_BUS = 0xFF;
}  // namespace

SimulatedPc::SimulatedPc(VideoProfile profile) : profile_(std::move(profile)) {}

std::uint8_t SimulatedPc::rom_byte(std::uint16_t offset) {
  // Only the last 16 bytes come from the profile: offset 0xFFF5 reads rom_tail[5].
  if (offset >= 0xFFF0) return profile_.rom_tail[offset - 0xFFF0];
  return 0;
}

std::uint16_t SimulatedPc::rom_word(std::uint16_t offset) {
  const auto low = rom_byte(offset);
  // At 0xFFFF the next offset would wrap to 0, so the high byte is 0 instead.
  const auto high = offset == 0xFFFF ? std::uint8_t{0} : rom_byte(static_cast<std::uint16_t>(offset + 1));
  return static_cast<std::uint16_t>(low | (high << 8));
}

void SimulatedPc::video_bios(VideoRegs& regs) {
  const auto ah = regs.ax >> 8;
  if (regs.ax == 0x1A00) {
    // Unchanged registers are the sign of an unsupported call: AX stays 0x1A00.
    if (!profile_.dcc_supported) return;
    regs.ax = 0x001A;
    regs.bx = profile_.dcc_code;  // BH = 0: no alternate display
  } else if (ah == 0x12 && (regs.bx & 0xFF) == 0x10) {
    if (!profile_.ega_supported) return;
    regs.bx = profile_.ega_bl;  // BH = 0: colour mode
    regs.cx = profile_.ega_cl;  // CH = 0: feature bits
  }
}

SimulatedPc::Crtc* SimulatedPc::crtc_at(std::uint16_t port) {
  return const_cast<Crtc*>(std::as_const(*this).crtc_at(port));
}

const SimulatedPc::Crtc* SimulatedPc::crtc_at(std::uint16_t port) const {
  if ((port == CRTC_COLOR || port == CRTC_COLOR + 1) && profile_.crtc_3d4) return &color_;
  if ((port == CRTC_MONO || port == CRTC_MONO + 1) && profile_.crtc_3b4) return &mono_;
  return nullptr;
}

void SimulatedPc::port_out(std::uint16_t port, std::uint8_t value) {
  ++port_writes;
  Crtc* crtc = crtc_at(port);
  if (crtc == nullptr) return;
  // The mask keeps the index inside the 32 registers: 0x2E selects 14.
  if (port == CRTC_COLOR || port == CRTC_MONO) crtc->index = value & 31;
  else crtc->regs[crtc->index] = value;
}

std::uint8_t SimulatedPc::port_in(std::uint16_t port) {
  ++port_reads;
  if (port == STATUS_MONO) {
    // The profile gets the count before this read, so the first read passes 0.
    const std::uint64_t n = status_reads++;
    return profile_.status_port ? profile_.status_port(n) : FLOATING_BUS;
  }
  const Crtc* crtc = crtc_at(port);
  if (crtc == nullptr) return FLOATING_BUS;
  if (port == CRTC_COLOR || port == CRTC_MONO) return crtc->index;
  return crtc->regs[crtc->index];
}

std::uint8_t SimulatedPc::crtc_register(std::uint16_t index_port, std::uint8_t reg) const {
  const Crtc* crtc = crtc_at(index_port);
  return crtc == nullptr ? FLOATING_BUS : crtc->regs[reg & 31];
}

}  // namespace dosinst
