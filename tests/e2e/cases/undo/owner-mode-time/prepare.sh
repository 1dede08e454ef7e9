# The tree of undo/replace-append-delete owned by nobody, with modes of its
# own and an old time on every file, installed by root.
[ "$(id -u)" = 0 ] || exit 77
cp -a "$CASE/../replace-append-delete/before/." . && chmod 640 c/APP/OLD.DAT && chmod 600 c/APP/GONE.TXT &&
  chown -R 65534:65534 c && find c -type f -exec touch -d '2001-09-09 01:46:40.123456789' {} + &&
  (cd c && find . -type f -printf '%p %u %g %m %T@\n' | sort) > c.before
