// The log every run keeps without --log: the demo stopped by an Esc at its
// second disk, then taken back by the command that the run printed; the
// listing of the recorded installations; --no-log. The runs' times are in
// the logs' names, so the test checks them by shape rather than byte for byte.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Each check ends in fail, which echoes its reason and exits 1, so the first broken step decides
// the result. The steps depend on their order: DEMO1's log has to be the only one when --no-log is
// tried, since the folder must still count 2 entries afterwards. The sleep is needed because log
// names carry the time to the second, and LATER must get a greater one to be listed first. The
// eval strips the quotes around the printed log path, as a user's shell would. HOME is inside the
// test's directory, which keeps the logs out of the real home.
const char* const SCRIPT = R"SH(
set -u
fail() { echo "$*"; exit 1; }
cp -R "$DOS_PROGRAMS/demo" disks && mkdir c home || fail "prepare"
printf '@ECHO OFF\r\nPATH C:\\DOS\r\n' > c/AUTOEXEC.BAT
cp -a c c.before
run() { env -i HOME="$PWD/home" timeout -s KILL 60 "$DOSINST" "$@"; }
demo() { run -d C:=c -k DEMO1=disks/disk1 -k DEMO2=disks/disk2 -k DEMO3=disks/disk3 "$@" -- C:; }
# Enter for C:\DEMO, Y to create it, Enter for the tools, Y, then Esc at DEMO2.
printf '\ny\ny\033' | demo > out 2> err
[ $? = 1 ] || fail "the stopped run: status $?"
grep -q 'Insert floppy disk "DEMO2"' out || fail "no DEMO2 prompt"
grep -q 'DEMO3' out && fail "went past DEMO2"
[ -f c/DEMO/BIG.DAT ] || fail "nothing installed"
state="$PWD/home/.local/state/dosinst"
[ "$(stat -c %a "$state")" = 700 ] || fail "state folder mode $(stat -c %a "$state")"
[ "$(wc -l < err)" = 1 ] || fail "standard error: $(cat err)"
log=$(ls "$state"/*-DEMO1.log) || fail "no log: $(ls "$state")"
case "$(basename "$log")" in
  [0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]T[0-9][0-9][0-9][0-9][0-9][0-9]Z-DEMO1.log) ;;
  *) fail "log name $log" ;;
esac
[ "$(cat err)" = "dosinst: to take back what was done: dosinst --undo '$log'" ] || fail "line: $(cat err)"
# A second run, complete this time with --no-log, leaves no log and prints no line.
mkdir c2
printf 'x' | run -d C:=c2 -k ONE=disks/disk1 --no-log --unattended -- C: > /dev/null 2> err2
[ ! -s err2 ] || fail "--no-log: $(cat err2)"
[ "$(ls "$state" | wc -l)" = 2 ] || fail "--no-log left a log: $(ls "$state")"
# A later recorded run sorts first.
sleep 1
run -d C:=c2 -k LATER=disks/disk1 --unattended -- C: > /dev/null 2>&1 < /dev/null
later=$(ls "$state"/*-LATER.log) || fail "no second log"
run --undo > list || fail "listing: status"
[ "$(wc -l < list)" = 2 ] || fail "listing: $(cat list)"
head -1 list | grep -q "^[0-9-]* [0-9:]* UTC  LATER  C:=$PWD/c2  $later\$" || fail "listing, first: $(cat list)"
sed -n 2p list | grep -q "^[0-9-]* [0-9:]* UTC  DEMO1  C:=$PWD/c  $log\$" || fail "listing, second: $(cat list)"
# The printed command, as a user would paste it.
command=$(sed 's/^dosinst: to take back what was done: dosinst //' err)
eval "run $command" > undo.out || fail "undo: status $?: $(cat undo.out)"
diff -r c.before c || fail "C: differs after the undo"
diff -r "$DOS_PROGRAMS/demo" disks || fail "the disks changed"
)SH";

TEST(DefaultLog, EscAtTheSecondDiskThenThePrintedUndo) {
  // An array rather than a pointer to a literal, because mkdtemp writes the chosen name over the
  // X's.
  char templ[] = "/tmp/dosinst-default-log-XXXXXX";
  ASSERT_NE(::mkdtemp(templ), nullptr);
  const fs::path dir = templ;
  { std::ofstream(dir / "test.sh") << SCRIPT; }
  // The cd comes first so that the script's relative paths and the result file land in the
  // temporary directory. The outer limit of 300 seconds covers the whole script, the inner 60 a
  // single run; a script killed by it gives status 137, not 0.
  const std::string command = "cd '" + dir.string() +
                              "' && DOSINST='" DOSINST_BINARY "' SOURCE='" DOSINST_SOURCE_DIR
                              "' DOS_PROGRAMS='" DOSINST_DOS_PROGRAMS_DIR
                              "' timeout -s KILL 300 sh test.sh > result 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream in(dir / "result");
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::string result((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // An EXPECT, not an ASSERT, so that the directory is still removed after a failure.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << result;
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

}  // namespace
