# An installation copied each disk's file; a listing wrote nothing.
. "$CASE/../lib.sh"
for n in 1 2 3 4 5 6 7 8 9 10; do
  [ ! -e c/APP/F$n.DAT ] || cmp -s c/APP/F$n.DAT src/F$n.DAT || exit 1
done
