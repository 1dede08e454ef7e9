// Identifying the display adapter and the display from the BIOS and the
// adapters' ports.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/hardware.h"

namespace dosinst {

constexpr std::uint16_t ROM_UNRECOGNISED = 0xFFFF;

enum class HerculesKind { plain_mono, graphics, graphics_plus, incolor };

// display_id (high byte display type, low byte adapter), or ROM_UNRECOGNISED.
std::uint16_t identify_video(Hardware& hw);
// The monitor_table row of the identified display, if it has one.
std::optional<int> detect_monitor(Hardware& hw);

bool crtc_present(Hardware& hw, std::uint16_t index_port);
HerculesKind identify_hercules(Hardware& hw);

}  // namespace dosinst
