. "$CASE/../lib.sh"
cmp -s c/APP/A.DAT src/DISK1/A.DAT && cmp -s c/APP/B.DAT src/DISK2/B.DAT || exit 1
# dosinst-check reads the set where the run finds it, and names the disk.
printf '%s\n' \
  "set.zip/DISK1.IMG/install.txt:1: warning: DIR: no SET, SET_PATH or DIR line before this one defines APP; a run stops unless the DOS environment holds it" \
  "0 errors, 1 warning in 2 scripts" > .want
"$DOSINST_CHECK" --set set.zip > .got 2>&1 && cmp -s .want .got || { cat .got; exit 1; }
rm .want .got
# A logged run's start names the disks the set gave, with their labels and where each came from.
if [ -e run.log ]; then
  set_path=$(head -n1 run.log | jq -r .set.path)
  case $set_path in
    */set.zip) want="DISK1=$set_path/DISK1.IMG|DISK2=$set_path/DISK2.IMG" ;;
    */folder) want="DISK1=$set_path/disk_1.img|DISK2=$set_path/Disk 2.ima" ;;
    *) exit 1 ;;
  esac
  got=$(head -n1 run.log | jq -r '.set.disks | map((.labels | join(",")) + "=" + .source) | join("|")')
  [ "$got" = "$want" ] || { echo "set disks in the log: $got"; exit 1; }
fi
