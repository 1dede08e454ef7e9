# What reached the disk is a start of the unpacked data, cut where the disk
# was full; then drive C: is unmounted.
(
  set -e
  size=$(wc -c < c/APP/BIG.DAT)
  [ "$size" -gt 0 ] && [ "$size" -le 65536 ]
  [ -z "$(tr -d x < c/APP/BIG.DAT | head -c 1)" ]
  [ "$(ls c/APP)" = BIG.DAT ]
)
status=$?
umount c || status=1
exit $status
