# Whether this host can make a copy-on-write view.
mkdir -p v/l v/u v/w
bwrap --bind / / --overlay-src "$PWD/v/l" --overlay "$PWD/v/u" "$PWD/v/w" "$PWD/v/l" -- /bin/true 2> /dev/null || exit 77
chmod 0700 v/w/work 2> /dev/null
rm -rf v
