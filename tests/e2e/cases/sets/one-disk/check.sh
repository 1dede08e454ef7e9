# An installation copied both files whole (the long name by its 8.3 cut);
# a run that ended at the disk prompt wrote nothing.
. "$CASE/../lib.sh"
[ ! -e c/APP/A.DAT ] && c_untouched_but SUB && exit 0
cmp -s c/APP/A.DAT src/GAME/A.DAT && cmp -s c/APP/SUB/LONGNAME.DAT src/GAME/SUB/LONGNAMED.DAT
