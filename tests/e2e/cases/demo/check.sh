# The disks are as they were, drive C: holds exactly what the demo installs
# (the screen driver is the program from the first disk), and DOSBox left
# nothing in HOME or TMPDIR. Then the proposed autoexec.new, run as a batch
# file in DOSBox on that drive C: with a SET at its end, starts the screen
# driver and sets the variables without an error: the lines it echoes, the
# driver's line and the environment are all its output, and DOSBox runs the
# commands after it.
diff -r "$DOS_PROGRAMS/demo" disks && cmp disks/disk1/ravix.com c/DEMO/ravix.com &&
  diff -r -x ravix.com "$CASE/installed" c && [ -z "$(ls -A home)" ] && [ -z "$(ls -A tmp)" ] || exit 1

dosbox_home=$(mktemp -d)
dosbox=
# DOSBox runs in a process group of its own, ended whatever happens here.
trap '[ -n "$dosbox" ] && kill -KILL -- "-$dosbox" 2>/dev/null; rm -rf "$dosbox_home"' EXIT
trap 'exit 1' HUP INT TERM
mkdir "$dosbox_home/c"
cp -R c/. "$dosbox_home/c"
{ cat c/DEMO/autoexec.new && printf 'SET\r\n'; } > "$dosbox_home/c/PROPOSED.BAT"
cat > "$dosbox_home/dosbox.conf" <<CONF
[sdl]
output=surface
[mixer]
nosound=true
[autoexec]
mount c "$dosbox_home/c"
c:
z:\\command.com /c c:\\proposed.bat > c:\\out.txt
echo done > c:\\done.txt
exit
CONF
HOME=$dosbox_home SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  setsid timeout -k 5 60 dosbox -conf "$dosbox_home/dosbox.conf" > "$dosbox_home/log" 2>&1 &
dosbox=$!
wait "$dosbox"
status=$?
dosbox=
[ "$status" = 0 ] && [ -f "$dosbox_home/c/DONE.TXT" ] || { echo "DOSBox stopped ($status):"; tail -3 "$dosbox_home/log"; exit 1; }
tr -d '\r' < "$dosbox_home/c/OUT.TXT" > out.txt
cat > out.expected <<'OUT'
C:\>C:\DEMO\ravix.com
Screen driver ravix (dosinst demo) ready.
C:\>set DEMO=C:\DEMO
C:\>set TOOLS=C:\DEMO\TOOLS
C:\>PATH=C:\DOS;C:\DEMO\TOOLS;
C:\>SET
COMSPEC=Z:\COMMAND.COM
BLASTER=A220 I7 D1 H5 T6
DEMO=C:\DEMO
TOOLS=C:\DEMO\TOOLS
PATH=C:\DOS;C:\DEMO\TOOLS;
OUT
diff out.expected out.txt && rm out.expected out.txt
