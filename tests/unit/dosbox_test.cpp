// DOS programs in DOSBox: the configuration of one start, which files are
// DOS programs, and the machine type for each display profile.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/dosbox/dosbox_config.h"
#include "platform/dosbox/dosbox_sandbox.h"
#include "platform/dosbox/dosbox_settings.h"
#include "platform/pc/simulated_pc.h"
#include "support/memory_dos.h"

namespace dosinst {
namespace {

// The usual start: C: at /dos/c with \APP current, the labelled folder disk
// in A:, the current drive.
DosboxStart usual_start() {
  DosboxStart start;
  start.machine = "ega";
  DosboxDrive disk;
  disk.letter = 'A';
  disk.host_path = "/sets/disk 1";
  disk.has_label = true;
  disk.label = "DISK1";
  DosboxDrive c;
  c.letter = 'C';
  c.host_path = "/dos/c";
  c.cwd = {"APP", "SUB"};
  // The tests below reach these by index: drives[0] is the disk and drives[1] is C:. The order
  // also decides the order of the mount lines.
  start.drives = {disk, c};
  start.current_drive = 'A';
  start.command.program = "A:\\SETUP.EXE";
  // The percent sign is there on purpose: the expected command lines show it doubled, as "50%%",
  // because a batch file reads two signs as one.
  start.command.arguments = {"C:\\APP", "50%"};
  return start;
}

// Everything one dosbox_config call hands back. The error explains a refusal, while notes can
// accompany a configuration that was still written.
struct Config {
  std::string text;
  std::string error;
  std::vector<std::string> notes;
  bool ok = false;
};

// The private directory is fixed to /tmp/box, which is why that path appears in the expected
// texts. Each call starts with empty text, error and notes, so nothing carries over between
// starts.
Config config_of(const DosboxStart& start) {
  Config c;
  c.ok = dosbox_config(start, "/tmp/box", c.text, c.error, c.notes);
  return c;
}

// 11 is the length of the heading with its line feed. The result runs to the end of the text, so
// it relies on [autoexec] being the last section. Check c.ok first: without the heading the sum
// wraps round and the cut starts at offset 10.
std::string autoexec_of(const Config& c) { return c.text.substr(c.text.find("[autoexec]\n") + 11); }

// Each searched string ends in a line feed, so a longer value such as "cycles=max 50%" would not
// match.
TEST(DosboxConfig, TheMachineAndEverythingDosboxKeepsPointIntoThePrivateDirectory) {
  const Config c = config_of(usual_start());
  ASSERT_TRUE(c.ok) << c.error;
  for (const char* line : {"machine=ega\n", "cycles=max\n", "nosound=true\n", "fullscreen=false\n",
                           "captures=/tmp/box/capture\n", "mapperfile=/tmp/box/mapper.map\n"})
    EXPECT_NE(c.text.find(line), std::string::npos) << line;
}

// Pins the whole order: mounts, the STARTED file, variables, each drive's directory, the current
// drive, the program, exit. The marker drive is unmounted before the program runs, so the program
// does not see it. Percent signs are doubled in paths, labels and arguments, but a variable's
// value gets four for one, so RATE=50% becomes "50%%%%".
TEST(DosboxConfig, AutoexecMountsSetsTheDirectoriesRunsTheProgramAndExits) {
  DosboxStart start = usual_start();
  DosboxDrive image;
  image.letter = 'B';
  image.host_path = "/sets/100% disk.img";
  image.image = true;
  // This moves C: from index 1 to index 2, which is why its directory is changed through drives[2]
  // below.
  start.drives.insert(start.drives.begin() + 1, image);
  start.drives[0].label = "DISK%1";
  start.drives[2].cwd = {"APP", "50%"};
  start.environment = {"PATH=C:\\DOS", "RATE=50%", "COMSPEC=/bin/sh", "EMPTY="};
  const Config c = config_of(start);
  ASSERT_TRUE(c.ok) << c.error;
  // A: and B: have no directory of their own, so only their letters appear, while C: is followed
  // by a cd. The second "A:" then goes back to the current drive before the program starts.
  EXPECT_EQ(autoexec_of(c),
            "@echo off\n"
            "mount A \"/sets/disk 1\" -label DISK%%1\n"
            "imgmount B \"/sets/100%% disk.img\" -t floppy\n"
            "mount C \"/dos/c\"\n"
            "mount Y \"/tmp/box\"\n"
            "echo started>Y:\\STARTED\n"
            "mount -u Y\n"
            "set PATH=C:\\DOS\n"
            "set RATE=50%%%%\n"
            "A:\n"
            "B:\n"
            "C:\n"
            "cd \\APP\\50%%\n"
            "A:\n"
            "A:\\SETUP.EXE C:\\APP 50%%\n"
            "exit\n");
  // COMSPEC and the empty variable are missing from the lines above, and this shows that they are
  // left out without a note.
  EXPECT_TRUE(c.notes.empty());
}

TEST(DosboxConfig, TheCommand) {
  struct Row {
    const char* what;
    // In the rows the first flag marks a complete command line for the interpreter and the second
    // one a batch file. With the first flag set, '>' is passed through, although the same
    // character in an argument is refused.
    DosboxCommand command;
    const char* line;
  } rows[] = {
      {"a program without arguments", {false, "C:\\APP\\RUN.COM", false, {}}, "C:\\APP\\RUN.COM\n"},
      {"a percent sign in the program's path stands for itself",
       {false, "C:\\100%\\RUN.COM", false, {}},
       "C:\\100%%\\RUN.COM\n"},
      {"a batch file is called, so that the commands after it run",
       {false, "A:\\INSTALL.BAT", true, {"one", "two"}},
       "call A:\\INSTALL.BAT one two\n"},
      {"a command line for DOSBox's own interpreter, redirections and all",
       {true, "pkunzip -d A:\\SET.ZIP C:\\APP > C:\\LOG 5%", false, {}},
       "Z:\\COMMAND.COM /C pkunzip -d A:\\SET.ZIP C:\\APP > C:\\LOG 5%%\n"},
  };
  for (const auto& r : rows) {
    DosboxStart start = usual_start();
    start.command = r.command;
    const Config c = config_of(start);
    ASSERT_TRUE(c.ok) << r.what << ": " << c.error;
    const std::string autoexec = autoexec_of(c);
    // 15 is the length of the searched text, "cd \APP\SUB", "A:" and their two line feeds. What
    // remains must be the command and "exit" alone, so a stray line between or after them fails
    // the row.
    EXPECT_EQ(autoexec.substr(autoexec.find("cd \\APP\\SUB\nA:\n") + 15), std::string(r.line) + "exit\n")
        << r.what;
  }
}

// The given serial2 line comes first and the other three ports are then disabled by name. Lines in
// before_command run after the change to the current drive and directly before the program.
TEST(DosboxConfig, LinesForWhatRunsBesideTheProgram) {
  DosboxStart start = usual_start();
  start.serial = {"serial2=nullmodem server:127.0.0.1 port:5000"};
  start.before_command = {"Y:\\MIRROR.COM"};
  const Config c = config_of(start);
  ASSERT_TRUE(c.ok) << c.error;
  EXPECT_NE(c.text.find("[serial]\nserial2=nullmodem server:127.0.0.1 port:5000\nserial1=disabled\n"
                        "serial3=disabled\nserial4=disabled\n"),
            std::string::npos);
  EXPECT_NE(autoexec_of(c).find("A:\nY:\\MIRROR.COM\nA:\\SETUP.EXE C:\\APP 50%%\nexit\n"), std::string::npos);
}

// Each row changes one thing in a fresh usual start, so the refusal can come only from that
// change. The functions capture nothing, which lets them be stored as plain pointers.
TEST(DosboxConfig, WhatDosboxCannotTakeIsRefused) {
  struct Row {
    const char* what;
    void (*change)(DosboxStart&);
    const char* error;
  } rows[] = {
      {"a double quote in a host path", [](DosboxStart& s) { s.drives[1].host_path = "/dos/\"c\""; },
       "DOSBox cannot mount the host path '/dos/\"c\"'"},
      {"a line feed in a host path", [](DosboxStart& s) { s.drives[0].host_path = "/sets/a\nb"; },
       "DOSBox cannot mount the host path '/sets/a\nb'"},
      {"a relative host path", [](DosboxStart& s) { s.drives[1].host_path = "dos/c"; },
       "DOSBox cannot mount the host path 'dos/c'"},
      {"an argument with a redirection",
       [](DosboxStart& s) {
         // Only the second argument is at fault and only that one is quoted in the error. On a
         // command line the '>' would redirect output instead of reaching the program.
         s.command.arguments = {"a", "b>c"};
       },
       "DOSBox cannot hand the argument 'b>c' to a program"},
      {"an argument with a pipe", [](DosboxStart& s) { s.command.arguments = {"|more"}; },
       "DOSBox cannot hand the argument '|more' to a program"},
      {"a current directory under a long name", [](DosboxStart& s) { s.drives[1].cwd = {"LongDirectory"}; },
       "the current directory of C: holds the name 'LongDirectory', which DOSBox shows under another one"},
  };
  for (const auto& r : rows) {
    DosboxStart start = usual_start();
    r.change(start);
    const Config c = config_of(start);
    EXPECT_FALSE(c.ok) << r.what;
    // The whole message is compared, including the path or argument exactly as given, even with a
    // line feed in it.
    EXPECT_EQ(c.error, r.error) << r.what;
  }
}

// The configuration for starting the installed software by hand: a
// hard-disk image with its geometry, the autoexec lines read like a batch
// file, the install directory last; a root directory is the drive alone.
TEST(DosboxUserConfig, MountsRunsTheLinesAndEndsInTheInstallDirectory) {
  DosboxStart start;
  start.machine = "hercules";
  DosboxDrive c;
  c.letter = 'C';
  c.host_path = "/dos/hd.img";
  c.hard_disk = true;
  // Only the last number of the geometry is set, and the 512, 63 and 16 in the expected -size come
  // from the defaults. Together they describe 512 * 63 * 16 * 40 = 20,643,840 bytes.
  c.geometry[3] = 40;
  DosboxDrive d;
  d.letter = 'D';
  d.host_path = "/dos/floppy.img";
  d.image = true;
  start.drives = {c, d};
  std::string text, error;
  // The empty first line leaves no blank line in the result. The percent sign in the set line is
  // doubled only once here, unlike a variable from start.environment.
  ASSERT_TRUE(dosbox_user_config(start, {"", "C:\\APP\\RAVIX.COM", "set RATE=50%", "PATH=C:\\APP;"},
                                 "C:\\APP", text, error))
      << error;
  EXPECT_EQ(text,
            "# DOSBox on the drives of an installation, running its proposed autoexec.new\n"
            "[dosbox]\nmachine=hercules\n\n[autoexec]\n"
            "imgmount C \"/dos/hd.img\" -size 512,63,16,40 -t hdd -fs fat\n"
            "imgmount D \"/dos/floppy.img\" -t floppy\n"
            "C:\\APP\\RAVIX.COM\nset RATE=50%%\nPATH=C:\\APP;\nC:\ncd \\APP\n");
  ASSERT_TRUE(dosbox_user_config(start, {}, "D:\\", text, error));
  // The root of D: needs no cd, so the letter is the last line.
  EXPECT_TRUE(text.ends_with("-t floppy\nD:\n")) << text;
  // An escape character in one line refuses the whole configuration, and the error repeats that
  // line unchanged.
  EXPECT_FALSE(dosbox_user_config(start, {"set A=\x1b[0m"}, "C:\\APP", text, error));
  EXPECT_EQ(error, "DOSBox cannot run the line 'set A=\x1b[0m', which holds control characters");
}

TEST(DosboxConfig, VariablesDosboxCannotHoldAreLeftOutAndSaidSo) {
  DosboxStart start = usual_start();
  start.environment = {"GOOD=1", "PIPE=a|b", "LINE=a\nb", "BLANK NAME=x", "ALSO=2"};
  Config c = config_of(start);
  ASSERT_TRUE(c.ok) << c.error;
  // The two lines must be adjacent, so the three refused variables between them leave nothing
  // behind. A '|' would be read as a pipe and a line feed would end the set line early.
  EXPECT_NE(c.text.find("set GOOD=1\nset ALSO=2\n"), std::string::npos);
  EXPECT_EQ(c.notes, (std::vector<std::string>{"the variable PIPE cannot be set inside DOSBox",
                                               "the variable LINE cannot be set inside DOSBox",
                                               "the variable BLANK NAME cannot be set inside DOSBox"}));

  // About a kilobyte fits, DOSBox's own PATH and COMSPEC included.
  start.environment = {"BIG=" + std::string(980, 'x')};
  EXPECT_TRUE(config_of(start).notes.empty());
  // "BIG=", 990 letters and a closing zero make 995 bytes, so 32 of the reported 1027 are for the
  // rest. The same sum for 980 letters is 1017, which still fits.
  start.environment = {"BIG=" + std::string(990, 'x')};
  c = config_of(start);
  // Ends the test unless there is exactly one note, because notes[0] is read next.
  ASSERT_EQ(c.notes.size(), 1u);
  EXPECT_EQ(
      c.notes[0],
      "the DOS environment (1027 bytes) is larger than DOSBox holds; some variables are missing inside it");
}

// The search goes down from Y: with Y: taken it settles on X:, and the mount, echo and unmount
// lines all follow that letter.
TEST(DosboxConfig, TheStartedFileUsesALetterNoDriveHas) {
  DosboxStart start = usual_start();
  DosboxDrive y;
  y.letter = 'Y';
  y.host_path = "/dos/y";
  start.drives.push_back(y);
  EXPECT_EQ(dosbox_marker_drive(start), 'X');
  Config c = config_of(start);
  EXPECT_NE(c.text.find("mount X \"/tmp/box\"\necho started>X:\\STARTED\nmount -u X\n"), std::string::npos);

  start.drives.clear();
  // Takes every letter from C to Y. A and B stay free, so the 0 below also shows that they are not
  // used for the marker, and the configuration then does without the STARTED lines.
  for (char letter = 'C'; letter <= 'Y'; ++letter) {
    DosboxDrive d;
    d.letter = letter;
    d.host_path = std::string("/dos/") + letter;
    start.drives.push_back(d);
  }
  EXPECT_EQ(dosbox_marker_drive(start), 0);
  c = config_of(start);
  EXPECT_EQ(c.text.find("STARTED"), std::string::npos);
}

// A name passes with 1 to 8 characters and, after a dot, 1 to 3 more. Lower case is accepted, so
// "install" passes, while "A." and ".A" fail because a dot needs something on both sides.
TEST(DosboxConfig, NamesDosboxShowsAsTheyAre) {
  for (const char* name : {"SETUP.EXE", "a", "12345678.123", "install", "$A~1.B_", "x.y"})
    EXPECT_TRUE(dosbox_shows_name(name)) << name;
  for (const char* name :
       {"", "123456789", "A.1234", "A.", ".A", "A.B.C", "TWO WORDS", "A+B", "a;b", "\xC3\xA9t\xC3\xA9"})
    EXPECT_FALSE(dosbox_shows_name(name)) << name;
}

// The binds of a sandbox command line after the system's own folders, as
// "option path" pairs, and what follows "--".
struct Sandbox {
  // Kept in command-line order, because bwrap applies binds in turn and a later one covers an
  // earlier one at the same place.
  std::vector<std::string> binds;
  std::vector<std::string> command;
};

// Walks the argument list option by option from index 1, after the bwrap path, up to "--". Each
// branch must step over exactly the values its option takes. A new option with a value has to be
// added here, or its value is read as the next option.
Sandbox sandbox_of(const SandboxView& view) {
  const auto args = sandbox_command("/usr/bin/bwrap", view, {"/usr/bin/dosbox", "-conf", "/box/dosbox.conf"});
  Sandbox out;
  std::size_t i = 1;
  while (i < args.size() && args[i] != "--") {
    const std::string& option = args[i];
    if (option == "--bind" || option == "--ro-bind" || option == "--ro-bind-try") {
      EXPECT_EQ(args[i + 1], args[i + 2]) << "every host path is shown where it is";
      // Leaves out the system folders by prefix. A path from the view that lies under /usr is
      // dropped too, which is why /usr/bin/dosbox is readable in the test below but missing from
      // its expected binds.
      if (args[i + 1].rfind("/usr", 0) != 0 && args[i + 1].rfind("/lib", 0) != 0 && args[i + 1] != "/bin" &&
          args[i + 1] != "/sbin")
        out.binds.push_back(option + " " + args[i + 1]);
      i += 3;
    } else if (option == "--overlay-src") {
      // A folder seen through a view: "--overlay-src P --overlay UPPER WORK P".
      EXPECT_EQ(args[i + 2], "--overlay");
      EXPECT_EQ(args[i + 1], args[i + 5]) << "a view is shown where its folder is";
      out.binds.push_back("--overlay " + args[i + 1] + " " + args[i + 3] + " " + args[i + 4]);
      // Six items: --overlay-src and its folder, then --overlay with the upper layer, the work
      // folder and the place to show it.
      i += 6;
    } else {
      i += option == "--chdir" || option == "--proc" || option == "--dev" ? 2 : 1;
    }
  }
  // i stands on "--", so the command starts one further. Without a "--" the loop runs to the end
  // and the command stays empty.
  if (i < args.size()) out.command.assign(args.begin() + static_cast<long>(i) + 1, args.end());
  return out;
}

TEST(DosboxSandbox, ShowsTheDrivesWritableTheDiskReadOnlyAndNothingElse) {
  SandboxView view;
  // The disk folder lies inside drive C:'s folder: bound after it, it stays
  // read-only. Drive D: is seen through a view, whose layers are not shown.
  view.readable = {"/dos/c/sets/disk1", "/usr/bin/dosbox"};
  view.writable = {"/dos/c", "/tmp/box"};
  view.overlays = {{"/dos/d", "/v/D.upper", "/v/D.work"}};
  // Becomes --ro-bind-try, which bwrap skips when the path does not exist, so a host without this
  // folder can still start.
  view.optional = {"/tmp/.X11-unix"};
  view.start_dir = "/tmp/box";
  const Sandbox s = sandbox_of(view);
  // Writable folders come first and read-only ones last. If the disk folder were bound before
  // /dos/c, the writable bind would cover it and the disk could be written through C:.
  EXPECT_EQ(s.binds, (std::vector<std::string>{
                         "--bind /dos/c", "--bind /tmp/box", "--overlay /dos/d /v/D.upper /v/D.work",
                         "--ro-bind-try /tmp/.X11-unix", "--ro-bind /dos/c/sets/disk1"}));
  EXPECT_EQ(s.command, (std::vector<std::string>{"/usr/bin/dosbox", "-conf", "/box/dosbox.conf"}));
  // sandbox_of keeps only binds and the command, so the flags are looked up in the raw list.
  const auto args = sandbox_command("bwrap", view, {"dosbox"});
  for (const char* needed : {"--die-with-parent", "--unshare-all", "--new-session"})
    EXPECT_NE(std::find(args.begin(), args.end(), needed), args.end()) << needed;
  EXPECT_EQ(std::find(args.begin(), args.end(), "/"), args.end()) << "the host's root is never shown";
}

// Content that marks a host program, "#!" or the four bytes of the ELF mark, wins over the
// extension, so Host.Bat is not a DOS batch file. "\177EL" is one byte short and gives other, as
// does a script without "#!". For .COM and .EXE names the rest of the content does not matter,
// even when it is empty.
TEST(ProgramKind, ByNameForDosFilesAndByContentForHostPrograms) {
  testing::MemoryDos dos;
  dos.add_disk({"DISK1"});
  struct Row {
    const char* path;
    const char* content;
    ProgramKind kind;
  } rows[] = {
      {"A:\\TOOL.COM", "anything", ProgramKind::dos_program},
      {"A:\\low.com", "", ProgramKind::dos_program},
      {"A:\\SETUP.EXE", "MZ\x90", ProgramKind::dos_program},
      // Without "MZ", DOS loads an .exe as a .com.
      {"A:\\WIN.EXE", "ZM", ProgramKind::dos_program},
      {"A:\\INSTALL.BAT", "@ECHO OFF\r\n", ProgramKind::dos_batch},
      {"A:\\Host.Bat", "#!/bin/sh\n", ProgramKind::host_program},
      {"A:\\ELF.EXE", "\177ELF\x02", ProgramKind::host_program},
      {"A:\\setup", "#!", ProgramKind::host_program},
      {"A:\\SETUP.SH", "echo no line saying so", ProgramKind::other},
      {"A:\\ELF", "\177EL", ProgramKind::other},
  };
  for (const auto& r : rows) dos.put_file(r.path, r.content);
  for (const auto& r : rows) EXPECT_EQ(program_kind(dos, r.path), r.kind) << r.path;
  EXPECT_EQ(program_kind(dos, "A:\\MISSING.EXE"), ProgramKind::none);
  // No call may leave its file open, whichever kind it returned and also when the file was
  // missing.
  EXPECT_EQ(dos.open_handles(), 0);
}

// The machine type each profile needs, from the hardware the profile
// describes rather than from its name: a BIOS that answers the
// display-combination call is VGA or MCGA (DOSBox's VGA answers it as they
// do), one that answers the EGA information call is an EGA, a colour CRTC
// alone is a CGA, a monochrome one alone an MDA or a Hercules card (DOSBox's
// only monochrome card), and a machine with none of these stands for no
// real card and gets DOSBox's usual VGA.
const char* machine_for_hardware(const VideoProfile& p) {
  // Asked before the EGA call because a VGA BIOS answers that one as well and would otherwise be
  // taken for an EGA.
  if (p.dcc_supported) return "svga_s3";
  // The EGA information call is made with 0x10 in BL. If BL still holds that value afterwards, the
  // BIOS did not answer.
  if (p.ega_supported && p.ega_bl != 0x10) return "ega";
  // A profile with both CRTC addresses matches neither this line nor the next and falls through to
  // the VGA.
  if (p.crtc_3d4 && !p.crtc_3b4) return "cga";
  if (p.crtc_3b4 && !p.crtc_3d4) return "hercules";
  return "svga_s3";
}

// The expected type is worked out from each profile's fields, so a profile added to
// video_profiles() is checked without a new row here. A name that is not in the list gets the VGA
// type.
TEST(DosboxMachine, EveryDisplayProfileGetsTheMachineTypeOfItsHardware) {
  for (const auto& profile : video_profiles())
    EXPECT_STREQ(dosbox_machine_for(profile.name), machine_for_hardware(profile)) << profile.name;
  EXPECT_STREQ(dosbox_machine_for("no such profile"), "svga_s3");
}

}  // namespace
}  // namespace dosinst
