# What was written before the disk filled up stays, byte for byte.
size=$(wc -c < c/APP/BIG.BIN)
head -c "${size:-0}" disk/BIG.BIN | cmp -s - c/APP/BIG.BIN
prefix=$?
listing=$(ls c/APP)
umount c && rmdir c || exit 1
[ "$prefix" = 0 ] && [ "$size" -gt 0 ] && [ "$size" -lt 262144 ] && [ "$listing" = BIG.BIN ] && [ "$(ls)" = disk ]
