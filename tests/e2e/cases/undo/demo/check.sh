# --undo takes the demo back: what its programs wrote is outside the log, so
# C:\DEMO stays until the files they wrote are gone; a second --undo finishes the
# work, and drive C: is byte for byte what it was.
D=$PWD/c/DEMO
"$DOSINST" --undo run.log > undo.out
[ $? = 1 ] || { echo "first undo: status"; exit 1; }
cat > undo.expected <<END
removed $D/autoexec.new
removed $D/config.new
removed $D/WORDS.TXT
removed $D/BIG.DAT
removed $D/ravix.com
removed $D/LOG.TXT
removed $D/README.TXT
removed $D/TOOLS/TOOLS.TXT
removed directory $D/TOOLS
kept directory $D: not empty
not undone: what echo did is outside the log
not undone: what SETUP did is outside the log
not undone: what DEMOCFG did is outside the log
END
diff undo.expected undo.out || exit 1
[ "$(ls c/DEMO)" = "$(printf 'DEMO.CFG\nINSTALL.LOG\nSETUP.LOG')" ] || { echo "left in C:\\DEMO: $(ls c/DEMO)"; exit 1; }
rm c/DEMO/DEMO.CFG c/DEMO/INSTALL.LOG c/DEMO/SETUP.LOG
"$DOSINST" --undo run.log > undo.out
[ $? = 1 ] || { echo "second undo: status"; exit 1; }
printf 'removed directory %s\n' "$D" > undo.expected
for program in echo SETUP DEMOCFG; do echo "not undone: what $program did is outside the log"; done >> undo.expected
diff undo.expected undo.out || exit 1
diff -r c.before c && diff -r "$DOS_PROGRAMS/demo" disks
