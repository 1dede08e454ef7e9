# Drive D: is a floppy image and E: a hard-disk image (a FAT16 partition),
# both written in place; drive C:'s folder has a blank and a percent sign in
# its path.
for tool in dosbox mkfs.fat sfdisk truncate mtype; do command -v "$tool" >/dev/null 2>&1 || exit 77; done
mkfs.fat -C d.img 1440 >/dev/null || exit 1
truncate -s 24M e.img && printf 'label: dos\nstart=2048, size=45056, type=6\n' | sfdisk -q e.img >/dev/null &&
  mkfs.fat -F 16 -s 1 --offset 2048 e.img 22528 >/dev/null 2>&1
