// Video identification on simulated machines built for each case.
#include <gtest/gtest.h>

#include <cstring>

#include "display/identify.h"
#include "platform/pc/simulated_pc.h"

namespace dosinst {
namespace {

VideoProfile machine() {
  VideoProfile p = *find_video_profile("cga");
  p.crtc_3d4 = false;
  return p;
}

TEST(IdentifyVideo, DisplayCombinationCodes) {
  const std::uint16_t expected_id[13] = {0x0000, 0x0101, 0x0202, 0x0000, 0x0303, 0x0103, 0x0000,
                                         0x0405, 0x0505, 0x0000, 0x0304, 0x0404, 0x0504};
  const int expected_row[13] = {-1, 4, 8, -1, 3, 2, -1, 0, 1, -1, -1, 10, 9};
  for (int code = 0; code < 16; ++code) {
    VideoProfile p = machine();
    p.dcc_supported = true;
    p.dcc_code = static_cast<std::uint8_t>(code);
    p.ega_supported = true;
    p.ega_bl = 3;
    p.ega_cl = 9;
    p.crtc_3d4 = p.crtc_3b4 = true;
    SimulatedPc pc(p);
    EXPECT_EQ(identify_video(pc), code < 13 ? expected_id[code] : 0) << "code " << code;
    EXPECT_EQ(pc.port_reads + pc.port_writes, 0u) << "no port touched after the BIOS answered, code " << code;
    SimulatedPc again(p);
    EXPECT_EQ(detect_monitor(again).value_or(-1), code < 13 ? expected_row[code] : -1) << "code " << code;
  }
}

TEST(IdentifyVideo, EgaSwitchSettings) {
  const std::uint16_t expected_id[16] = {0x0203, 0x0203, 0x0303, 0x0303, 0x0103, 0x0103, 0x0203, 0x0203,
                                         0x0303, 0x0303, 0x0103, 0x0103, 0x0003, 0x0003, 0x0003, 0x0003};
  for (int sw = 0; sw < 20; ++sw) {
    VideoProfile p = machine();
    p.ega_supported = true;
    p.ega_bl = 3;
    p.ega_cl = static_cast<std::uint8_t>(sw);
    p.crtc_3d4 = p.crtc_3b4 = true;
    SimulatedPc pc(p);
    EXPECT_EQ(identify_video(pc), sw < 16 ? expected_id[sw] : 0) << "switches " << sw;
    EXPECT_EQ(pc.port_reads + pc.port_writes, 0u) << "the CGA and mono probes do not run";
  }
  const int rows[16] = {-1, -1, 3, 3, 2, 2, -1, -1, 3, 3, 2, 2, -1, -1, -1, -1};
  for (int sw = 0; sw < 16; ++sw) {
    VideoProfile p = machine();
    p.ega_supported = true;
    p.ega_bl = 3;
    p.ega_cl = static_cast<std::uint8_t>(sw);
    SimulatedPc pc(p);
    EXPECT_EQ(detect_monitor(pc).value_or(-1), rows[sw]) << "switches " << sw;
  }
}

TEST(IdentifyVideo, BothCrtcsAnswerGivesCga) {
  VideoProfile p = machine();
  p.crtc_3d4 = p.crtc_3b4 = true;
  p.status_port = [](std::uint64_t) -> std::uint8_t { return 0x50; };
  SimulatedPc pc(p);
  EXPECT_EQ(identify_video(pc), 0x0202);
  EXPECT_EQ(pc.status_reads, 0u) << "the mono probe must not run";
}

TEST(IdentifyVideo, CrtcProbeRestoresCursorRegister) {
  VideoProfile p = machine();
  p.crtc_3d4 = true;
  SimulatedPc pc(p);
  pc.port_out(0x3D4, 0x0F);
  pc.port_out(0x3D5, 0x42);
  EXPECT_TRUE(crtc_present(pc, 0x3D4));
  EXPECT_EQ(pc.crtc_register(0x3D4, 0x0F), 0x42);
  EXPECT_FALSE(crtc_present(pc, 0x3B4));
}

// The status port of a monochrome card as a sequence of reads.
HerculesKind hercules_with(std::function<std::uint8_t(std::uint64_t)> status, std::uint64_t* reads = nullptr) {
  VideoProfile p = machine();
  p.crtc_3b4 = true;
  p.status_port = std::move(status);
  SimulatedPc pc(p);
  const auto kind = identify_hercules(pc);
  if (reads != nullptr) *reads = pc.status_reads;
  return kind;
}

TEST(IdentifyHercules, InColorTestEndsAtFirstOtherRead) {
  std::uint64_t reads = 0;
  // Read 40 breaks the InColor pattern; the plus test then reads 0x10 a hundred times.
  auto kind = hercules_with([](std::uint64_t n) -> std::uint8_t { return n < 40 ? 0x50 : 0x10; }, &reads);
  EXPECT_EQ(kind, HerculesKind::graphics_plus);
  EXPECT_EQ(reads, 41u + 100u);
  EXPECT_EQ(hercules_with([](std::uint64_t) -> std::uint8_t { return 0xD0; }), HerculesKind::incolor);
}

TEST(IdentifyHercules, RetraceCountsReadsThatDifferFromTheFirst) {
  // Bits 4-6 break both patterns at the first read; then one reference read
  // and `differing` reads with bit 7 unlike it.
  for (int differing : {0, 25, 26, 1000}) {
    std::uint64_t reads = 0;
    auto kind = hercules_with(
        [differing](std::uint64_t n) -> std::uint8_t {
          const std::uint64_t k = n - 2;  // reads of the retrace test after the reference
          if (n < 3) return 0x00;
          return k <= static_cast<std::uint64_t>(differing) ? 0x80 : 0x00;
        },
        &reads);
    EXPECT_EQ(kind, differing > 25 ? HerculesKind::graphics : HerculesKind::plain_mono) << differing;
    EXPECT_EQ(reads, differing > 25 ? 3u + 26u : 3u + 32768u) << differing;
  }
}

TEST(IdentifyVideo, MonoProbeKinds) {
  struct Row {
    const char* profile;
    std::uint16_t id;
    int row;
  } rows[] = {{"mda", 0x0101, 4}, {"hercules", 0x0180, 5}, {"hercules-plus", 0x0181, 6}, {"hercules-incolor", 0x0382, 7}};
  for (const auto& r : rows) {
    SimulatedPc pc(*find_video_profile(r.profile));
    EXPECT_EQ(identify_video(pc), r.id) << r.profile;
    SimulatedPc again(*find_video_profile(r.profile));
    EXPECT_EQ(detect_monitor(again).value_or(-1), r.row) << r.profile;
  }
}

TEST(IdentifyVideo, RomTest) {
  struct Row {
    const char* what;
    std::uint8_t bytes[16];
    bool recognised;
  } rows[] = {
      {"far jump to E05B, no date", {0xEA, 0x5B, 0xE0, 0x00, 0xF0}, true},
      {"far jump elsewhere, date separators present", {0xEA, 0x5B, 0xE0, 0x00, 0xE0, '0', '1', '/', '0', '1', '/', '9', '2'}, false},
      {"far jump to another offset", {0xEA, 0x00, 0xE0, 0x00, 0xF0}, false},
      {"no jump, both separators", {0x00, 0, 0, 0, 0, '0', '1', '/', '0', '1', '/', '9', '2'}, true},
      {"no jump, one separator", {0x00, 0, 0, 0, 0, '0', '1', '/', '0', '1', '-', '9', '2'}, false},
      {"no jump, no date", {0x90}, false},
  };
  for (const auto& r : rows) {
    VideoProfile p = machine();
    p.crtc_3d4 = true;
    std::memcpy(p.rom_tail, r.bytes, sizeof r.bytes);
    SimulatedPc pc(p);
    const auto id = identify_video(pc);
    EXPECT_EQ(id, r.recognised ? 0x0202 : ROM_UNRECOGNISED) << r.what;
    if (!r.recognised) {
      EXPECT_EQ(pc.port_reads + pc.port_writes, 0u) << "no probe runs: " << r.what;
    }
  }
}

TEST(IdentifyVideo, NothingAnswers) {
  SimulatedPc pc(machine());
  EXPECT_EQ(identify_video(pc), 0);
  SimulatedPc again(machine());
  EXPECT_EQ(detect_monitor(again).value_or(-1), -1);
}

}  // namespace
}  // namespace dosinst
