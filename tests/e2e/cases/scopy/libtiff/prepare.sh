# Packs a sample with libtiff's PackBits encoder and puts the packed data of
# the TIFF strips, one strip after the other, on the disk as DATA.PAK. libtiff
# packs every row of 1000 bytes on its own, so the sample's digit runs, its
# long runs of one byte and its 256 distinct bytes come out as literal runs
# of up to 128 bytes and repeat runs of up to 128. The original stays in
# expected.raw for check.sh. -M keeps the bytes as they are (the default fill
# order would store every byte with its bits reversed).
command -v raw2tiff >/dev/null 2>&1 && command -v tiffinfo >/dev/null 2>&1 || exit 77
set -e
{
  seq 1 3000
  head -c 700 /dev/zero | tr '\0' A
  i=0
  while [ $i -lt 256 ]; do printf "\\$(printf %03o $i)"; i=$((i + 1)); done
  head -c 300 /dev/zero
  seq 5 7 9000
} | head -c 21000 > expected.raw
raw2tiff -M -c packbits -w 1000 -l 21 -r 8 expected.raw packed.tif
tiffinfo -s packed.tif | sed -n 's/^ *[0-9][0-9]*: \[ *\([0-9][0-9]*\), *\([0-9][0-9]*\)\]$/\1 \2/p' > strips
[ "$(wc -l < strips)" -eq 3 ]
: > disk/DATA.PAK
while read -r offset count; do
  tail -c +"$((offset + 1))" packed.tif | head -c "$count" >> disk/DATA.PAK
done < strips
rm packed.tif strips
