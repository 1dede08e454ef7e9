# Drive C: is a tmpfs of 64 KiB; DATA.PAK unpacks to 1 MiB of "x".
[ "$(id -u)" -eq 0 ] || exit 77
mkdir -p c
mount -t tmpfs -o size=64k dosinst-full c 2>/dev/null || exit 77
mkdir c/APP || { umount c; exit 1; }
printf '\201x%.0s' $(seq 8192) > disk/DATA.PAK
