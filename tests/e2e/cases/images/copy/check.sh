# The images are unchanged and every file copied is its original, byte for
# byte (a name written in lower case is created in lower case).
. "$CASE/../lib.sh"
sums_unchanged || exit 1
cd c/APP || exit 1
for f in $(find . -type f); do
  orig=$(cd ../../src && find . -ipath "$f")
  [ -n "$orig" ] && cmp -s "$f" "../../src/$orig" || exit 1
done
[ -n "$(find . -type f)" ]
