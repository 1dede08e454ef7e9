. "$CASE/../lib.sh"
cmp -s c/APP/A.DAT src/DISK1/A.DAT && cmp -s c/APP/B.DAT src/DISK2/B.DAT
