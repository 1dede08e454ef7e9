# The command tail reached the program on C:, the archive is unchanged, and
# nothing but the archive is left beside the drives: the lent copy is gone.
. "$CASE/../../exec-dosbox/common.sh"
sha256sum -c --quiet .sums || exit 1
rm disk.zip .sums
check_tree
