# The private directory is gone and the image unchanged.
. "$CASE/../lib.sh"
sums_unchanged && [ -s where ] && [ ! -e "$(cat where)" ]
