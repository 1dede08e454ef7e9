. "$CASE/../lib.sh"
sums_unchanged
