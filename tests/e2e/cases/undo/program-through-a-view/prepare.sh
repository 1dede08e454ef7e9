# Files of several modes and old times, a copy of drive C: as it was, and
# whether this host can make a copy-on-write view.
command -v jq > /dev/null || exit 77
mkdir -p v/l v/u v/w
bwrap --bind / / --overlay-src "$PWD/v/l" --overlay "$PWD/v/u" "$PWD/v/w" "$PWD/v/l" -- /bin/true 2> /dev/null || exit 77
chmod 0700 v/w/work 2> /dev/null
rm -rf v
chmod 640 c/APP/OLD.DAT && chmod 600 c/APP/GONE.TXT && chmod 755 c/APP/LOG.TXT
find c -exec touch -h -d '2001-02-03 04:05:06.123456789' {} +
cp -a c c.before
