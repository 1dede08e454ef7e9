# The image holds what the demo installs (DEMO.CFG, INSTALL.LOG and SETUP.LOG written
# by DOSBox on the image itself) and is clean; the undo then leaves it clean
# with its AUTOEXEC.BAT as it was and only what the programs wrote, which the
# log cannot take back.
. "$CASE/../lib.sh"
fsck_clean hd.img 1048576 && tree hd.img 1048576 got && diff -r "$CASE/installed" got || exit 1
[ -z "$(ls -A home)" ] && [ -z "$(ls -A tmp)" ] || exit 1
"$DOSINST" --undo run.log > undo.out
[ $? = 1 ] && diff "$CASE/undo.stdout" undo.out || exit 1
fsck_clean hd.img 1048576 && tree hd.img 1048576 undone || exit 1
[ "$(cd undone && find . | sort | tr '\n' ' ')" = ". ./AUTOEXEC.BAT ./DEMO ./DEMO/DEMO.CFG ./DEMO/INSTALL.LOG ./DEMO/SETUP.LOG " ] &&
  printf '@ECHO OFF\r\nPATH C:\\DOS\r\n' | cmp - undone/AUTOEXEC.BAT && cmp got/DEMO/DEMO.CFG undone/DEMO/DEMO.CFG
