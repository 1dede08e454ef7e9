# Both programs ran, the image is unchanged, and the copy of its files is gone.
. "$CASE/../common.sh"
. "$CASE/../../images/lib.sh"
sums_unchanged || exit 1
rm disk.img .sums
check_tree
