# A DOS program in DOSBox changed C:\APP through its copy-on-write view:
# every change is a line of the log, marked with the program; the program's
# own line says it ran on a view; --undo exits 0 and C: is back byte for
# byte, modes and modification times included; DOSBox left nothing in HOME
# or TMPDIR.
. "$SOURCE/tests/e2e/cases/log/check-log.sh"
. "$SOURCE/tests/e2e/cases/exec-dosbox/common.sh"
. "$CASE/../view.sh"
check_log run.log || exit 1
A=$PWD/c/APP
jq -r 'select(.by) | .event + " " + .at + " " + .by' run.log > events.out
cat > events.expected <<END
file_deleted C:\\APP\\GONE.TXT changes.com
file_deleted C:\\APP\\OLD\\A.TXT changes.com
directory_removed C:\\APP\\OLD changes.com
file_opened C:\\APP\\LOG.TXT changes.com
file_replaced C:\\APP\\LOG.TXT changes.com
file_opened C:\\APP\\NEW.TXT changes.com
file_created C:\\APP\\NEW.TXT changes.com
file_opened C:\\APP\\OLD.DAT changes.com
file_replaced C:\\APP\\OLD.DAT changes.com
directory_created C:\\APP\\SUB changes.com
file_opened C:\\APP\\SUB\\MADE.TXT changes.com
file_created C:\\APP\\SUB\\MADE.TXT changes.com
END
diff events.expected events.out || exit 1
[ "$(jq -r 'select(.event == "program_started") | .on + " " + (.view | tostring)' run.log)" = "dosbox true" ] ||
  { echo "not in DOSBox on a view"; exit 1; }
[ "$(cat c/APP/LOG.TXT)" = "$(printf 'first line\r\nappended\r')" ] || { echo "LOG.TXT"; exit 1; }
[ "$(cat c/APP/SUB/MADE.TXT)" = made ] || { echo "SUB/MADE.TXT"; exit 1; }
check_clean || exit 1
"$DOSINST" --undo run.log > undo.out || { echo "undo: status $?"; cat undo.out; exit 1; }
cat > undo.expected <<END
restored directory $A/OLD
removed $A/SUB/MADE.TXT
restored $A/OLD.DAT
removed $A/NEW.TXT
restored $A/LOG.TXT
restored $A/OLD/A.TXT
restored $A/GONE.TXT
removed directory $A/SUB
END
diff undo.expected undo.out || exit 1
app_as_before || exit 1
