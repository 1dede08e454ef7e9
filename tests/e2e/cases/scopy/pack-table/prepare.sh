# Packs every kind of input with dosinst-pack onto the disk; the originals
# stay in orig/ for check.sh.
set -e
mkdir orig
# Bytes that never equal their neighbour: i * 7 mod 251, for i from 0.
distinct() {
  i=0
  while [ $i -lt "$1" ]; do printf "\\$(printf %03o $((i * 7 % 251)))"; i=$((i + 1)); done
}
repeat() { i=0; while [ $i -lt "$1" ]; do printf %s "$2"; i=$((i + 1)); done; }
: > orig/EMPTY
printf x > orig/ONE
for n in 127 128 129; do
  head -c $n /dev/zero | tr '\0' R > orig/REP$n
  distinct $n > orig/LIT$n
done
repeat 300 ab > orig/ALT
repeat 200 aab > orig/PAIRS
head -c 300 /dev/zero | tr '\0' '\200' > orig/SKIPBYTE
head -c 30000 /dev/urandom > orig/RANDOM
for f in orig/*; do
  "$DOSINST_PACK" -o "disk/${f#orig/}.PAK" "$f"
done
