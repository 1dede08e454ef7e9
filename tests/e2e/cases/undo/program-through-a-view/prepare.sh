# Files of several modes and old times, a copy of drive C: as it was, and
# whether this host can make a copy-on-write view.
. "$CASE/../view.sh"
needs_view
stage_app
