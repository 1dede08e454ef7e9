# Exactly one image was written, and mtools finds there every file as the
# script wrote it; fsck.fat finds all three clean.
. "$CASE/../lib.sh"
fsck_clean fat12.img $FAT12_AT && fsck_clean fat16.img $FAT16_AT && fsck_clean fat32.img $FAT32_AT || exit 1
written=
for image in fat12.img@@$FAT12_AT fat16.img@@$FAT16_AT fat32.img@@$FAT32_AT; do
  mtype -i "$image" ::APPLICAT/NEW.TXT >/dev/null 2>&1 && written="$written $image"
done
set -- $written
[ $# = 1 ] || { echo "written: $written"; exit 1; }
image=$1
same() { mtype -i "$image" "::APPLICAT/$1" | cmp - "$2"; }
printf 'before\r\nappended\r\n' > low.expected
cat disk/BIG.1 disk/BIG.2 > big.expected
same NEW.TXT disk/NEW.TXT && same LOW.TXT low.expected && same LONGSOUR.TEX disk/LONGSOURCENAME.TEXT &&
  same LONGRE~1.TXT disk/LONGRE~1.TXT && same PACKED.DAT src/PACKED.DAT && same BIG.DAT big.expected &&
  same SUBDIREC/NEW.TXT disk/NEW.TXT || exit 1
# The long name stays with the file it names; the deleted file is gone; the
# proposals are there.
MTOOLS_NO_VFAT= mdir -i "$image" ::APPLICAT | grep -q "^LONGRE~1 TXT  *30 .* Long Readme.txt$" || exit 1
! mtype -i "$image" ::APPLICAT/OLD.DAT >/dev/null 2>&1 || exit 1
mtype -i "$image" ::APPLICAT/CONFIG.NEW | grep -q FILES && mtype -i "$image" ::APPLICAT/AUTOEXEC.NEW | grep -q APP
