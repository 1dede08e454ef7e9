# Both packings unpack to the sample; dosinst-pack's is never longer than
# libtiff's, and the checker finds libtiff's records whole.
set -e
for name in IMAGE TEXT SAMPLE; do
  cmp "orig/$name" "c/APP/$name.DAT"
  cmp "orig/$name" "c/APP/${name}T.DAT"
  ours=$(wc -c < "disk/$name.PAK")
  theirs=$(wc -c < "disk/$name.TIF")
  echo "$name: $(wc -c < "orig/$name") bytes, dosinst-pack $ours, libtiff $theirs"
  [ "$ours" -le "$theirs" ] || { echo "$name: dosinst-pack $ours bytes, libtiff $theirs" >&2; exit 1; }
  "$DOSINST_PACK" --check "disk/$name.TIF" > /dev/null
done
