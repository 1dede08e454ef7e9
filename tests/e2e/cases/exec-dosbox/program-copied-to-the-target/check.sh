. "$CASE/../common.sh"
cmp c/APP/TAIL.COM "$DOS_PROGRAMS/TAIL.COM" && rm c/APP/TAIL.COM
check_tree
