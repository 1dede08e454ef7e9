# The log as the drives show it; --undo puts back every file replaced,
# appended to or deleted, with its mode, and removes what was made. A second
# installation whose files are changed afterwards: those are kept and named.
. "$CASE/../../log/check-log.sh"
tree() { (cd "$1" && find . -printf '%p %y %m %s\n' | sort); }
check_log run.log || exit 1
A=$PWD/c/APP
"$DOSINST" --undo run.log > undo.out || { echo "undo: status $?"; cat undo.out; exit 1; }
cat > undo.expected <<END
removed $A/autoexec.new
restored $A/config.new
removed $A/NEW.TXT
restored $A/GONE.TXT
restored $A/LOG.TXT
restored $A/OLD.DAT
removed $A/SUB/S.TXT
removed directory $A/SUB
END
diff undo.expected undo.out || exit 1
diff -r c.before c && [ "$(tree c.before)" = "$(tree c)" ] || { echo "C: is not as it was"; exit 1; }

"$DOSINST" -d C:=c -k D1=d1 --answers answers.txt --unattended --log again.log > /dev/null || exit 1
echo changed >> c/APP/NEW.TXT && echo changed >> c/APP/OLD.DAT && cp c/APP/NEW.TXT c/APP/OLD.DAT .
"$DOSINST" --undo again.log > undo.out
[ $? = 1 ] || { echo "undo after changes: status"; exit 1; }
grep -qx "kept $A/NEW.TXT: changed after the installation" undo.out &&
  grep -qx "kept $A/OLD.DAT: changed after the installation" undo.out &&
  grep -qx "restored $A/LOG.TXT" undo.out && grep -qx "removed directory $A/SUB" undo.out ||
  { echo "undo after changes:"; cat undo.out; exit 1; }
cmp NEW.TXT c/APP/NEW.TXT && cmp OLD.DAT c/APP/OLD.DAT && rm c/APP/NEW.TXT && cp -p c.before/APP/OLD.DAT c/APP/ &&
  diff -r c.before c
