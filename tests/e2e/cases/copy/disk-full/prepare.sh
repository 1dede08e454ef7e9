# Drive C: is a tmpfs of 64 KiB, too small for the 256 KiB source.
[ "$(id -u)" = 0 ] || exit 77
mkdir c || exit 1
if ! mount -t tmpfs -o size=64k tmpfs c 2>/dev/null; then rmdir c; exit 77; fi
mkdir c/APP && head -c 262144 /dev/urandom > disk/BIG.BIN && exit 0
umount c; rmdir c; exit 1
