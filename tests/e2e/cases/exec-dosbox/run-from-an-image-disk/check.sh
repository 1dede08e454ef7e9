# The command tail reached the program on C:, the image is unchanged, and
# nothing but the image is left beside the drives.
. "$CASE/../common.sh"
. "$CASE/../../images/lib.sh"
sums_unchanged || exit 1
rm disk.img .sums
check_tree
