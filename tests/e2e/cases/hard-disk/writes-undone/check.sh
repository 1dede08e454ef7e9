# After the undo the FAT16 volume is clean and holds every file as it was,
# the long name with its file.
. "$CASE/../lib.sh"
fsck_clean fat16.img $FAT16_AT && mtype -i fat16.img@@$FAT16_AT ::APPLICAT/BIG.DAT >/dev/null || exit 1
"$DOSINST" --undo run.log > undo.out || { cat undo.out; exit 1; }
fsck_clean fat16.img $FAT16_AT && tree fat16.img $FAT16_AT after && diff -r before after || exit 1
MTOOLS_NO_VFAT= mdir -i fat16.img@@$FAT16_AT ::APPLICAT | grep -q "^LONGRE~1 TXT  *11 .* Long Readme.txt$"
