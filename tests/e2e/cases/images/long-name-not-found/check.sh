# The image is unchanged and nothing of the file reached drive C:.
. "$CASE/../lib.sh"
sums_unchanged || exit 1
[ -z "$(find c -type f -size +0)" ]
