# Shared by the cases of a program on a copy-on-write view: sourced by their
# prepare.sh and check.sh, which run in the case's directory.

# Skips the case unless jq is there and this host can make a view.
needs_view() {
  command -v jq > /dev/null || exit 77
  mkdir -p v/l v/u v/w
  bwrap --bind / / --overlay-src "$PWD/v/l" --overlay "$PWD/v/u" "$PWD/v/w" "$PWD/v/l" -- /bin/true 2> /dev/null ||
    exit 77
  chmod 0700 v/w/work 2> /dev/null
  rm -rf v
}

# Files of several modes and old times on C:\APP, and a copy of drive C: as
# it was.
stage_app() {
  chmod 640 c/APP/OLD.DAT && chmod 600 c/APP/GONE.TXT && chmod 755 c/APP/LOG.TXT
  find c -exec touch -h -d '2001-02-03 04:05:06.123456789' {} +
  cp -a c c.before
}

tree() { (cd "$1" && find . -printf '%p %y %m %s %T@\n' | sort); }

# Whether drive C: is back as it was: byte for byte, the files with their
# modes and times (a directory in which entries came and went keeps the
# time of the undo).
app_as_before() {
  diff -r c.before c && [ "$(tree c.before | grep -v ' d ')" = "$(tree c | grep -v ' d ')" ] ||
    { echo "C: is not as it was"; tree c.before; tree c; return 1; }
}
