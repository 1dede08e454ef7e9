. "$CASE/../lib.sh"
sums_unchanged && cmp -s c/APP/JOINED.DAT src/JOINED.DAT && cmp -s c/APP/DATA/PART.2 src/PART.2
