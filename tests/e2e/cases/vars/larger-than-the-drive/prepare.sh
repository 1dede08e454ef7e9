# A drive of exactly 1 MiB, empty: its free count is known.
[ "$(id -u)" = 0 ] || exit 77
mkdir c && mount -t tmpfs -o size=1m tmpfs c 2>/dev/null || exit 77
