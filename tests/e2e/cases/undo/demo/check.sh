# --undo takes the demo back whole: its programs ran in DOSBox on a
# copy-on-write view, so what they wrote is in the log too, and drive C: is
# byte for byte what it was.
D=$PWD/c/DEMO
"$DOSINST" --undo run.log > undo.out
[ $? = 0 ] || { echo "undo: status"; cat undo.out; exit 1; }
cat > undo.expected <<END
removed $D/autoexec.new
removed $D/config.new
removed $D/DEMO.CFG
removed $D/SETUP.LOG
removed $D/INSTALL.LOG
removed $D/WORDS.TXT
removed $D/BIG.DAT
removed $D/ravix.com
removed $D/LOG.TXT
removed $D/README.TXT
removed $D/TOOLS/TOOLS.TXT
removed directory $D/TOOLS
removed directory $D
END
diff undo.expected undo.out || exit 1
# Each of the programs' changes is marked with the program that made it.
for program in echo SETUP DEMOCFG; do
  grep -q "\"by\":\"$program\"" run.log || { echo "no change marked as $program's"; exit 1; }
done
diff -r c.before c && diff -r "$DOS_PROGRAMS/demo" disks
