// Video identification on simulated machines built for each case.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "display/identify.h"
#include "display/monitor.h"
#include "platform/pc/simulated_pc.h"

namespace dosinst {
namespace {

VideoProfile machine() {
  VideoProfile p = *find_video_profile("cga");
  p.crtc_3d4 = false;
  return p;
}

// The name of the monitor the identification of `pc` leads to, without its
// padding; empty when it leads to none.
std::string monitor_found(Hardware& pc) {
  const std::optional<int> row = detect_monitor(pc);
  if (!row) return "";
  std::string name = monitor_table[*row].display_name;
  return name.substr(0, name.find_last_not_of(' ') + 1);
}

// A machine whose video BIOS answers `dcc_code` to the display combination
// call; the EGA call and both CRTCs would answer too.
VideoProfile dcc_machine(int dcc_code) {
  VideoProfile p = machine();
  p.dcc_supported = true;
  p.dcc_code = static_cast<std::uint8_t>(dcc_code);
  p.ega_supported = true;
  p.ega_bl = 3;
  p.ega_cl = 9;
  p.crtc_3d4 = p.crtc_3b4 = true;
  return p;
}

TEST(IdentifyVideo, DisplayCombinationCodes) {
  struct Row {
    int code;
    const char* display;
    const char* monitor;  // empty: none
  } rows[] = {
      {0, "no display", ""},
      {1, "MDA with monochrome display", "Monochrome CGA"},
      {2, "CGA with colour display", "CGA"},
      {3, "reserved", ""},
      {4, "EGA with colour display", "Color EGA"},
      {5, "EGA with monochrome display", "Monochrome EGA"},
      {6, "PGA", ""},
      {7, "VGA with monochrome display", "Monochrome VGA"},
      {8, "VGA with colour display", "Color VGA"},
      {9, "reserved", ""},
      {10, "MCGA with digital colour display", ""},
      {11, "MCGA with monochrome display", "MCGA mono"},
      {12, "MCGA with analog colour display", "MCGA color"},
      {13, "beyond the table", ""},
      {255, "beyond the table", ""},
  };
  for (const auto& r : rows) {
    SimulatedPc pc(dcc_machine(r.code));
    EXPECT_EQ(monitor_found(pc), r.monitor) << r.code << ", " << r.display;
    EXPECT_EQ(pc.port_reads + pc.port_writes, 0u)
        << "no port touched after the BIOS answered, code " << r.code;
  }
  for (int code : {13, 255}) {
    SimulatedPc pc(dcc_machine(code));
    EXPECT_EQ(identify_video(pc), 0) << "nothing identified, code " << code;
  }
  // A display found through its combination code has the id that the EGA
  // probe gives the same display.
  SimulatedPc by_code(dcc_machine(5));
  SimulatedPc by_switches(*find_video_profile("ega-mono"));
  EXPECT_EQ(identify_video(by_code), identify_video(by_switches));
}

// The monitor an EGA's switch setting stands for: a colour display, a
// monochrome one, or none the table knows.
std::string ega_monitor(int switches) {
  switch (switches) {
    case 2:
    case 3:
    case 8:
    case 9: return "Color EGA";
    case 4:
    case 5:
    case 10:
    case 11: return "Monochrome EGA";
    default: return "";
  }
}

TEST(IdentifyVideo, EgaSwitchSettings) {
  for (int sw = 0; sw < 20; ++sw) {
    VideoProfile p = machine();
    p.ega_supported = true;
    p.ega_bl = 3;
    p.ega_cl = static_cast<std::uint8_t>(sw);
    p.crtc_3d4 = p.crtc_3b4 = true;
    SimulatedPc pc(p);
    EXPECT_EQ(monitor_found(pc), ega_monitor(sw)) << "switches " << sw;
    EXPECT_EQ(pc.port_reads + pc.port_writes, 0u) << "the CGA and mono probes do not run";
    if (sw >= 16) {
      SimulatedPc again(p);
      EXPECT_EQ(identify_video(again), 0) << "nothing identified, switches " << sw;
    }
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
HerculesKind hercules_with(std::function<std::uint8_t(std::uint64_t)> status,
                           std::uint64_t* reads = nullptr) {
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
    const char* monitor;
  } rows[] = {{"mda", "Monochrome CGA"},
              {"hercules", "Hercules graphics card"},
              {"hercules-plus", "Hercules graphics card plus"},
              {"hercules-incolor", "Hercules incolor card"}};
  for (const auto& r : rows) {
    SimulatedPc pc(*find_video_profile(r.profile));
    EXPECT_EQ(monitor_found(pc), r.monitor) << r.profile;
  }
}

TEST(IdentifyVideo, RomTest) {
  struct Row {
    const char* what;
    std::uint8_t bytes[16];
    bool recognised;
  } rows[] = {
      {"far jump to E05B, no date", {0xEA, 0x5B, 0xE0, 0x00, 0xF0}, true},
      {"far jump elsewhere, date separators present",
       {0xEA, 0x5B, 0xE0, 0x00, 0xE0, '0', '1', '/', '0', '1', '/', '9', '2'},
       false},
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
  EXPECT_EQ(monitor_found(again), "");
}

}  // namespace
}  // namespace dosinst
