# The program goes back where common.sh looks for it.
. "$CASE/../common.sh"
mv "disk/50%/TAIL.COM" disk/ && check_tree
