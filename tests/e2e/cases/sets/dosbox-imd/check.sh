# The command tail reached the program on C:, the image is unchanged, and
# nothing but the image is left beside the drives: the lent copy is gone.
. "$CASE/../../exec-dosbox/common.sh"
sha256sum -c --quiet .sums || exit 1
rm disk.imd .sums
check_tree
