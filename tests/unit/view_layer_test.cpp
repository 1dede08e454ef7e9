// The upper layer of a real copy-on-write view: a shell runs on an overlay
// of a folder (bubblewrap makes it), and the changes read back from the
// upper directory are what the shell did, in applying order.
#include "platform/view/view_layer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace dosinst {
namespace {

namespace fs = std::filesystem;

// Each test gets its own tree: `lower` plays the drive, `upper` collects what a script changes,
// and `work` is the scratch directory overlayfs needs on the same filesystem as `upper`.
struct ViewLayerTest : ::testing::Test {
  fs::path base, lower, upper, work;

  void SetUp() override {
    // mkdtemp overwrites the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char name[] = "/tmp/dosinst-view-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    base = name;
    lower = base / "lower";
    upper = base / "upper";
    work = base / "work";
    for (const auto& d : {lower, upper, work}) fs::create_directory(d);
  }
  void TearDown() override { fs::remove_all(base); }

  void file(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
  }
  // Runs `script` with the overlay mounted over the lower folder; false
  // when the host cannot make the view.
  bool run_in_view(const std::string& script) {
    // The overlay is mounted at the lower folder's own path, so the script sees the usual names
    // while its writes land in `upper`. The script sits inside single quotes and so may use double
    // quotes but no single ones. Commands joined by && must all succeed for the exit status to be
    // 0.
    const std::string command = "bwrap --ro-bind / / --dev /dev --proc /proc --overlay-src " +
                                lower.string() + " --overlay " + upper.string() + " " + work.string() + " " +
                                lower.string() + " sh -c 'cd " + lower.string() + " && " + script +
                                "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
  }
  // The changes as text, one a line: the kind, the path, the size of a write.
  std::string read(bool& ok, ViewRefusal& refusal) {
    // The reader works from two open directories. They stay owned here and are closed once the
    // changes are collected.
    const int u = ::open(upper.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int l = ::open(lower.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ViewChanges changes;
    ok = read_view_changes(u, l, changes, refusal);
    ::close(u);
    ::close(l);
    std::ostringstream text;
    for (const auto& c : changes.changes) {
      // Indexed by the numeric value of ViewChangeKind, so the words must stay in the order of
      // that enum.
      static const char* const KINDS[] = {"mkdir", "write", "rm", "rmdir"};
      text << KINDS[static_cast<int>(c.kind)] << ' ';
      for (std::size_t i = 0; i < c.parts.size(); ++i) text << (i ? "/" : "") << c.parts[i];
      if (c.kind == ViewChangeKind::write_file) text << ' ' << c.size << (c.existed ? " replaces" : " new");
      text << '\n';
    }
    return text.str();
  }
};

TEST_F(ViewLayerTest, WhatAProgramDidComesBackInApplyingOrder) {
  // Never touched by the script, so it must not show up in the result.
  file(lower / "KEEP.TXT", "same");
  file(lower / "EDIT.TXT", "old");
  file(lower / "GONE.TXT", "x");
  file(lower / "OLD" / "A.TXT", "a");
  file(lower / "OLD" / "SUB" / "B.TXT", "b");
  file(lower / "SWAP" / "C.TXT", "c");
  file(lower / "MIXED" / "D.TXT", "d");
  // This covers a removed tree (OLD), a directory removed and made again under the same name
  // (SWAP), and one that survives with changed contents (MIXED).
  if (!run_in_view(
          "echo more >> EDIT.TXT && rm GONE.TXT && rm -r OLD && mkdir NEW && echo hi > NEW/N.TXT && "
          "rm -r SWAP && mkdir SWAP && echo e > SWAP/E.TXT && rm MIXED/D.TXT && echo f > MIXED/F.TXT"))
    GTEST_SKIP() << "no copy-on-write view on this host (bubblewrap and an unprivileged overlay are needed)";
  bool ok = false;
  ViewRefusal refusal;
  // One string comparison pins the order too: removals come before writes, and children go before
  // their directory. EDIT.TXT is 8 bytes, "old" plus "more" and its newline. SWAP exists before
  // and after, so only its contents change, with no rmdir or mkdir.
  EXPECT_EQ(read(ok, refusal),
            "rm GONE.TXT\n"
            "rm OLD/A.TXT\n"
            "rm OLD/SUB/B.TXT\n"
            "rmdir OLD/SUB\n"
            "rmdir OLD\n"
            "write EDIT.TXT 8 replaces\n"
            "rm MIXED/D.TXT\n"
            "write MIXED/F.TXT 2 new\n"
            "mkdir NEW\n"
            "write NEW/N.TXT 3 new\n"
            "rm SWAP/C.TXT\n"
            "write SWAP/E.TXT 2 new\n");
  EXPECT_TRUE(ok) << refusal.reason;
  // The drive itself is as it was.
  EXPECT_TRUE(fs::exists(lower / "GONE.TXT"));
  EXPECT_TRUE(fs::exists(lower / "OLD" / "SUB" / "B.TXT"));
}

TEST_F(ViewLayerTest, WhatCannotReachADosDriveRefusesTheWhole) {
  struct Case {
    const char* script;
    const char* at;
    const char* reason;
  };
  // A+B is short enough for DOS but holds a plus sign. In D/P the directory is acceptable, so the
  // refusal must name the nested entry.
  const Case cases[] = {
      {"echo x > \"long name.txt\"", "long name.txt", "a name DOS cannot hold"},
      {"mkdir A+B", "A+B", "a name DOS cannot hold"},
      {"ln -s /etc/passwd PW", "PW", "a link"},
      {"mkdir D && mkfifo D/P", "D/P", "a special file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // Leftovers of the previous case would be read again and could cause the refusal instead of
    // this script.
    fs::remove_all(upper);
    fs::remove_all(work);
    fs::create_directory(upper);
    fs::create_directory(work);
    if (!run_in_view(c.script)) GTEST_SKIP() << "no copy-on-write view on this host";
    // Starts true so that the check below proves the reader cleared it.
    bool ok = true;
    ViewRefusal refusal;
    read(ok, refusal);
    EXPECT_FALSE(ok);
    std::string at;
    for (std::size_t i = 0; i < refusal.parts.size(); ++i) at += (i ? "/" : "") + refusal.parts[i];
    EXPECT_EQ(at, c.at);
    EXPECT_EQ(refusal.reason, c.reason);
  }
}

TEST_F(ViewLayerTest, AnExistingLongNameMayBeRewrittenAndAWhiteoutOfNothingIsNothing) {
  // Both layers are filled by hand, without a shell. The long name is accepted here because the
  // lower folder already has it.
  file(lower / "long host name.txt", "old");
  file(upper / "long host name.txt", "new!");
  // A whiteout for a name the drive does not have (as a host's root marks it).
  if (::mknod((upper / "NOTHING").c_str(), S_IFCHR | 0000, makedev(0, 0)) != 0)
    GTEST_SKIP() << "whiteouts cannot be made here";
  bool ok = false;
  ViewRefusal refusal;
  // "new!" is 4 bytes, and NOTHING adds no line since there is nothing to remove.
  EXPECT_EQ(read(ok, refusal), "write long host name.txt 4 replaces\n");
  EXPECT_TRUE(ok) << refusal.reason;
  const int u = ::open(upper.c_str(), O_RDONLY | O_DIRECTORY);
  const int fd = open_view_file(u, {"long host name.txt"});
  EXPECT_GE(fd, 0);
  if (fd >= 0) ::close(fd);
  // A whiteout stands for an absent file, so opening it must fail.
  EXPECT_EQ(open_view_file(u, {"NOTHING"}), -1);
  ::close(u);
}

}  // namespace
}  // namespace dosinst
