. "$CASE/../common.sh"
mv disk/TAIL.EXE disk/TAIL.COM && check_tree
