# The log goes to a tmpfs that a file fills whole: not even its first line fits.
[ "$(id -u)" = 0 ] || exit 77
mkdir logs || exit 1
if ! mount -t tmpfs -o size=4k tmpfs logs 2>/dev/null; then rmdir logs; exit 77; fi
head -c 4096 /dev/zero > logs/filler 2>/dev/null
[ "$(df --output=avail logs | tail -1)" -eq 0 ] && exit 0
umount logs; rmdir logs; exit 1
