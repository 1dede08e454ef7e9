# Neither kind of disk changed, and drive C: holds nothing new.
. "$CASE/../images/lib.sh"
sums_unchanged || exit 1
tree_of copy xcopy scopy delete proposals driver | cmp -s - .tree || exit 1
[ -z "$(ls -A c)" ]
