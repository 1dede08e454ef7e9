. "$CASE/../lib.sh"
cmp -s c/APP/A.DAT src/DISK1/A.DAT && cmp -s c/APP/B.DAT src/DISK2/B.DAT || exit 1
# dosinst-check reads the set where the run finds it, and names the disk.
printf '%s\n' \
  "set.zip/DISK1.IMG/install.txt:1: warning: DIR: no SET, SET_PATH or DIR line before this one defines APP; a run stops unless the DOS environment holds it" \
  "0 errors, 1 warning in 2 scripts" > .want
"$DOSINST_CHECK" --set set.zip > .got 2>&1 && cmp -s .want .got || { cat .got; exit 1; }
rm .want .got
