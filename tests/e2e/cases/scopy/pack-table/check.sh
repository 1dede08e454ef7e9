# Each file unpacks to its original, and no packing passes the bound of one
# byte more for every 128.
set -e
for f in orig/*; do
  name=${f#orig/}
  cmp "$f" "c/APP/$name.DAT"
  size=$(wc -c < "$f")
  packed=$(wc -c < "disk/$name.PAK")
  [ "$packed" -le $((size + (size + 127) / 128)) ] || { echo "$name: $packed bytes from $size" >&2; exit 1; }
done
# The shortest packings of the runs and literals, to the byte.
[ "$(wc -c < disk/REP129.PAK)" -eq 4 ]
[ "$(wc -c < disk/LIT129.PAK)" -eq 131 ]
[ "$(wc -c < disk/ALT.PAK)" -eq 605 ]
