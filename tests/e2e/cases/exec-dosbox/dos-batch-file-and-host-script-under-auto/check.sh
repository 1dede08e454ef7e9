. "$CASE/../common.sh"
[ -d c/APP/DATA ] || { echo "no C:\\APP\\DATA"; exit 1; }
check_tree
