# Every change the program made is a line of the log, marked with it; the
# program's own line says it ran on a view; --undo exits 0 and C: is back
# byte for byte, modes and modification times included. Then the same run
# killed with SIGKILL while the program runs: nothing reached C:, and
# --undo of its log finds C: as it was.
. "$CASE/../../log/check-log.sh"
. "$CASE/../view.sh"
check_log run.log || exit 1
A=$PWD/c/APP
jq -r 'select(.by) | .event + " " + .at + " " + .by' run.log > events.out
cat > events.expected <<END
file_deleted C:\\APP\\GONE.TXT SETUP.SH
file_deleted C:\\APP\\OLD\\A.TXT SETUP.SH
directory_removed C:\\APP\\OLD SETUP.SH
file_opened C:\\APP\\DATA\\N.TXT SETUP.SH
file_created C:\\APP\\DATA\\N.TXT SETUP.SH
file_opened C:\\APP\\LOG.TXT SETUP.SH
file_replaced C:\\APP\\LOG.TXT SETUP.SH
file_opened C:\\APP\\OLD.DAT SETUP.SH
file_replaced C:\\APP\\OLD.DAT SETUP.SH
directory_created C:\\APP\\SUB SETUP.SH
file_opened C:\\APP\\SUB\\NEW.TXT SETUP.SH
file_created C:\\APP\\SUB\\NEW.TXT SETUP.SH
END
diff events.expected events.out || exit 1
[ "$(jq -r 'select(.event == "program_started") | .view' run.log)" = true ] || { echo "no view"; exit 1; }
[ "$(cat c/APP/LOG.TXT)" = "$(printf 'first line\r\nappended\r')" ] || { echo "LOG.TXT"; exit 1; }
"$DOSINST" --undo run.log > undo.out || { echo "undo: status $?"; cat undo.out; exit 1; }
cat > undo.expected <<END
restored directory $A/OLD
removed $A/SUB/NEW.TXT
restored $A/OLD.DAT
restored $A/LOG.TXT
removed $A/DATA/N.TXT
restored $A/OLD/A.TXT
restored $A/GONE.TXT
removed directory $A/SUB
END
diff undo.expected undo.out || exit 1
app_as_before || exit 1

# Runs the installation with the log $1 and the options after it, and kills
# it with SIGKILL while the program runs.
killed_while_running() {
  log=$1
  shift
  rm -f started
  "$DOSINST" -d C:=c -k D1=d1 --programs host "$@" --log "$log" > /dev/null &
  pid=$!
  tries=0
  until [ -e started ]; do
    tries=$((tries + 1))
    [ $tries -lt 5000 ] || { kill -9 $pid; echo "the program never started"; return 1; }
    sleep 0.01
  done
  sleep 0.2
  kill -9 $pid
  { wait $pid; } 2> /dev/null
  [ $? = 137 ] || { echo "the run was not killed"; return 1; }
}

# Killed while the program runs.
# The program marks its start outside the drives, where it writes directly.
printf '#!/bin/sh\ncd "$1" || exit 9\nrm -r OLD DATA\necho x > WRITTEN.TXT\ntouch ../../started\nsleep 30\n' > d1/SETUP.SH
killed_while_running killed.log || exit 1
"$DOSINST" --undo killed.log > undo.out || { echo "undo after the kill: status $?"; cat undo.out; exit 1; }
[ ! -s undo.out ] || { cat undo.out; exit 1; }
app_as_before || { echo "C: changed by the killed program"; exit 1; }

# Killed the same way while the program has the drive itself: its start is
# in the log before it runs, so undo says that what it did is not undone.
killed_while_running unviewed.log --no-program-view || exit 1
"$DOSINST" --undo unviewed.log > undo.out
[ $? = 1 ] || { echo "undo of the unviewed program: status not 1"; cat undo.out; exit 1; }
grep -qx 'not undone: what SETUP.SH did is outside the log' undo.out || { cat undo.out; exit 1; }
