. "$CASE/../common.sh"
check_tree
