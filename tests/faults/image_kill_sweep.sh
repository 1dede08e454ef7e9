#!/bin/sh
# An installation of 300 files into a FAT16 partition, killed with SIGKILL
# at 50 of its writes to the image spread over the run (the fault shim's
# count of pwrite calls, so each point is the same on every run). After each
# kill fsck.fat -n finds the volume dirty, its FAT copies differing or
# clusters lost at most; the same installation run again then completes and
# leaves the volume clean, every file whole.
# Usage: image_kill_sweep.sh DOSINST SHIM
set -u
DOSINST=$1
SHIM=$2
for tool in truncate sfdisk mkfs.fat fsck.fat mcopy mmd; do command -v $tool >/dev/null 2>&1 || exit 77; done
export MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=1
# In the sanitizer build the preloaded library comes before the sanitizer's
# runtime, which then must not insist on being first.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
T=$(mktemp -d) || exit 1
trap 'rm -rf "$T"' EXIT
cd "$T" || exit 1

mkdir disk
i=0
printf 'DIR 0 APP\r\n' > disk/install.txt
while [ $i -lt 300 ]; do
  head -c $((1000 + i * 97 % 9000)) /dev/urandom > disk/F$i.DAT
  printf 'COPY DISK1 F%d.DAT\r\n' $i >> disk/install.txt
  i=$((i + 1))
done
truncate -s 24M fresh.img && printf 'label: dos\nstart=2048, size=45056, type=6\n' | sfdisk -q fresh.img >/dev/null &&
  mkfs.fat -F 16 --offset 2048 fresh.img 22528 >/dev/null 2>&1 && mmd -i fresh.img@@1M ::APP || exit 1

install() { "$DOSINST" --env 'APP=C:\APP' -d C:="$T/hd.img" -k DISK1="$T/disk" > out.txt 2>&1; }
# fsck.fat -n of the volume; its lines that no pattern of the file $1
# allows are printed, and the status says whether there were any.
printf '%s\n' '^fsck\.fat ' '^volume: [0-9]* files, ' '^$' > clean.txt
cp clean.txt stopped.txt
printf '%s\n' 'Dirty bit is set' 'Automatically removing dirty bit' 'FATs differ but appear to be intact' \
  'Using first FAT' '^Reclaimed ' 'Leaving filesystem unchanged' >> stopped.txt
fsck_says() {
  dd if=hd.img of=volume bs=512 skip=2048 status=none || return 1
  fsck.fat -n volume > fsck.txt 2>&1
  grep -v -f "$1" fsck.txt > faults.txt
  ! [ -s faults.txt ]
}

cp fresh.img hd.img
LD_PRELOAD=$SHIM DOSINST_FAULT_COUNT=$T/counts install || { cat out.txt; exit 1; }
total=$(awk '$1 == "write" { print $2 }' counts)
[ "${total:-0}" -gt 300 ] || { echo "only ${total:-0} writes"; exit 1; }
failed=0
k=1
while [ $k -le 50 ]; do
  n=$((k * total / 51))
  cp fresh.img hd.img
  LD_PRELOAD=$SHIM DOSINST_FAULT=write:$n DOSINST_FAULT_KILL=1 install
  status=$?
  if [ $status != 137 ]; then
    echo "write $n: status $status, not killed"; failed=1
  elif ! fsck_says stopped.txt; then
    echo "write $n: after the kill fsck.fat says:"; cat faults.txt; failed=1
  elif ! install; then
    echo "write $n: the second run failed:"; cat out.txt; failed=1
  elif ! fsck_says clean.txt; then
    echo "write $n: after the second run fsck.fat says:"; cat faults.txt; failed=1
  else
    rm -rf got && mkdir got && mcopy -s -n -i hd.img@@1M '::APP/*' got/
    (cd disk && for f in F*.DAT; do cmp -s "$f" "../got/$f" || echo "$f"; done) > differ.txt
    [ -s differ.txt ] && { echo "write $n: files not whole: $(head -3 differ.txt)"; failed=1; }
    [ "$(ls got | wc -l)" = 300 ] || { echo "write $n: $(ls got | wc -l) files"; failed=1; }
  fi
  k=$((k + 1))
done
[ $failed = 0 ] && echo "50 kills over $total writes: each left what fsck.fat allows, each second run clean"
[ $failed = 0 ]
