# Floppy-sized images: one locked by another process, one with a
# cross-link, one whose root directory is full, one too small for BIG.BIN.
. "$CASE/../lib.sh"
export MTOOLS_NO_VFAT=1
mkdir disk || exit 1
printf 'SET 0 APP @ unused\r\nDIR 0 APP\r\nCOPY DISK1 NEW.TXT\r\nCOPY DISK1 BIG.BIN\r\n' > disk/install.txt
printf 'new\r\n' > disk/NEW.TXT
head -c 400000 /dev/urandom > disk/BIG.BIN
for name in locked damaged rootfull small; do mkfs.fat -C $name.img 360 >/dev/null || exit 1; done
printf 'a\r\n' > A.TXT && printf 'b\r\n' > B.TXT && mcopy -i damaged.img A.TXT B.TXT :: || exit 1
# B.TXT's entry (the second of the root, at sector 5) names A.TXT's cluster.
dd if=damaged.img bs=1 skip=$((5 * 512 + 26)) count=2 status=none |
  dd of=damaged.img bs=1 seek=$((5 * 512 + 32 + 26)) count=2 conv=notrunc status=none || exit 1
# A 360K floppy's root holds 112 entries.
mkdir many && i=0 && while [ $i -lt 112 ]; do : > many/F$i.TXT; i=$((i + 1)); done
mcopy -i rootfull.img many/* :: || exit 1
rm -r many A.TXT B.TXT
head -c 300000 /dev/urandom > filler && mcopy -i small.img filler :: && rm filler || exit 1
sha256sum locked.img damaged.img > .sums
# The lock is held by a process that check.sh ends (or that ends itself).
sh -c 'exec 9<>locked.img; flock 9; echo $$ > lock.pid; exec sleep 60' </dev/null >/dev/null 2>&1 &
i=0 && while [ ! -s lock.pid ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i + 1)); done
[ -s lock.pid ]
