# DOSBox mounted the FAT16 image and TYPE read the installed file there;
# the FAT32 one it was not given. Both are clean; DOSBox left nothing behind.
. "$CASE/../lib.sh"
fsck_clean fat16.img 1048576 && fsck_clean fat32.img 1048576 || exit 1
[ -z "$(ls -A home)" ] && [ -z "$(ls -A tmp)" ] || exit 1
! mtype -i fat32.img@@1M ::APP/TYPED.TXT >/dev/null 2>&1 || exit 1
mtype -i fat32.img@@1M ::APP/README.TXT >/dev/null 2>&1 && exit 0
mtype -i fat16.img@@1M ::APP/TYPED.TXT | cmp - disk/README.TXT
