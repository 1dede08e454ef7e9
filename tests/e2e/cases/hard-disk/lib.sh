# Helpers for the cases on hard-disk images given as drives, sourced by their
# prepare.sh and check.sh. The images are made when the case runs, by sfdisk
# and mkfs.fat; mtools and fsck.fat are the oracle for what they hold.

need_disk_tools() {
  for tool in truncate sfdisk mkfs.fat fsck.fat mcopy mmd mdir mtype sha256sum; do
    command -v "$tool" >/dev/null 2>&1 || exit 77
  done
  export MTOOLS_SKIP_CHECK=1
}
need_disk_tools

# A partitioned image: hd_image FILE MIB SFDISK-SCRIPT, then format_at FILE
# START-SECTOR SECTORS FAT-BITS formats the partition there.
hd_image() {
  rm -f "$1" && truncate -s "$2M" "$1" && printf '%b' "$3" | sfdisk -q "$1" >/dev/null || exit 1
}
format_at() {
  mkfs.fat -F "$4" -s 1 --offset "$2" "$1" $(($3 / 2)) >/dev/null 2>&1 || exit 1
}

# The three images of the cases and where their volumes begin (bytes):
# fat12.img, a 4 MiB superfloppy; fat16.img, its volume in logical partition
# 5 of an extended one; fat32.img, a FAT32 primary partition of 40 MiB.
FAT12_AT=0
FAT16_AT=$((4096 * 512))
FAT32_AT=$((2048 * 512))
make_images() {
  rm -f fat12.img && mkfs.fat -C -F 12 fat12.img 4096 >/dev/null || exit 1
  hd_image fat16.img 24 'label: dos\nstart=2048, size=45056, type=5\nstart=4096, size=40960, type=6\n'
  format_at fat16.img 4096 40960 16
  hd_image fat32.img 48 'label: dos\nstart=2048, size=83968, type=c\n'
  format_at fat32.img 2048 83968 32
}

# fsck_clean IMAGE OFFSET: fsck.fat -n finds nothing to say of the volume.
fsck_clean() {
  dd if="$1" of=.volume bs=512 skip=$(($2 / 512)) status=none || return 1
  out=$(fsck.fat -n .volume 2>&1)
  status=$?
  rm -f .volume
  [ "$status" = 0 ] && [ "$(printf '%s\n' "$out" | grep -cv -e '^fsck.fat ' -e '^\.volume: [0-9]* files, ')" = 0 ] ||
    { printf '%s\n' "$out"; return 1; }
}

# tree IMAGE OFFSET DIR: the volume's files copied out into the new DIR.
tree() { mkdir "$3" && MTOOLS_NO_VFAT=1 mcopy -s -n -m -i "$1@@$2" '::*' "$3/" 2>/dev/null; }
