# CHANGES.COM on the disk, files of several modes and old times on C:, a
# copy of drive C: as it was, and whether this host can make a
# copy-on-write view.
. "$SOURCE/tests/e2e/cases/exec-dosbox/common.sh"
. "$CASE/../view.sh"
needs CHANGES.COM
needs_view
stage_app
