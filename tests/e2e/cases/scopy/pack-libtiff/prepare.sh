# Three samples, each packed twice: by dosinst-pack (NAME.PAK) and by
# libtiff's PackBits encoder (NAME.TIF: the packed data of the strips of a
# TIFF, one strip after the other). The samples: a grey picture of 1000 by
# 300 (flat areas, a ramp, dithered noise and thin lines), text (the script
# reference), and the sample of the libtiff case. -M keeps the bytes as they
# are; libtiff packs each row of 1000 bytes on its own.
command -v raw2tiff >/dev/null 2>&1 && command -v tiffinfo >/dev/null 2>&1 || exit 77
set -e
mkdir orig
LC_ALL=C awk 'BEGIN {
  seed = 12345
  for (y = 0; y < 300; y++) for (x = 0; x < 1000; x++) {
    if (y % 50 == 0 || x % 125 == 0) v = 0
    else if (x < 250) v = 255
    else if (x < 500) v = int((x - 250) * y / 300) % 256
    else if (x < 750) { seed = (seed * 1103515245 + 12345) % 2147483648; v = 100 + int(seed / 65536) % 24 }
    else v = (int(x / 10) + int(y / 10)) % 2 ? 200 : 40
    printf "%c", v
  }
}' > orig/IMAGE
size=$(wc -c < "$SOURCE/docs/scripts.md")
head -c $((size / 1000 * 1000)) "$SOURCE/docs/scripts.md" > orig/TEXT
{
  seq 1 3000
  head -c 700 /dev/zero | tr '\0' A
  i=0
  while [ $i -lt 256 ]; do printf "\\$(printf %03o $i)"; i=$((i + 1)); done
  head -c 300 /dev/zero
  seq 5 7 9000
} | head -c 21000 > orig/SAMPLE
for name in IMAGE TEXT SAMPLE; do
  "$DOSINST_PACK" -o "disk/$name.PAK" "orig/$name"
  rows=$(($(wc -c < "orig/$name") / 1000))
  raw2tiff -M -c packbits -w 1000 -l $rows -r 8 "orig/$name" packed.tif
  tiffinfo -s packed.tif | sed -n 's/^ *[0-9][0-9]*: \[ *\([0-9][0-9]*\), *\([0-9][0-9]*\)\]$/\1 \2/p' > strips
  [ -s strips ]
  : > "disk/$name.TIF"
  while read -r offset count; do
    tail -c +"$((offset + 1))" packed.tif | head -c "$count" >> "disk/$name.TIF"
  done < strips
  rm packed.tif strips
done
