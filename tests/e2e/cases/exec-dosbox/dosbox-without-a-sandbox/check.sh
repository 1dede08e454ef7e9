. "$CASE/../common.sh"
rm dosbox && check_tree
