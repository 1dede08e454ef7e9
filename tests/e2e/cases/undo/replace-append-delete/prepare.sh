# Files of several modes that the installation replaces, appends to and
# deletes, and a copy of drive C: as it was.
command -v jq > /dev/null || exit 77
chmod 640 c/APP/OLD.DAT && chmod 600 c/APP/GONE.TXT && cp -a c c.before
