# One set of two disks kept in every form: raw images in a zip, a 7z, an
# lha archive and a folder, ImageDisk images made from them by dsktrans,
# alone and in a zip, TeleDisk images, the same disks as folders in a zip. The script on
# the first disk copies a file and goes on with the script of the second.
. "$CASE/../lib.sh"
need_tools zip 7z lha dsktrans
mkdir -p c/APP src/DISK1 src/DISK2 imgs folder || exit 1
head -c 30000 /dev/urandom > src/DISK1/A.DAT
head -c 70000 /dev/urandom > src/DISK2/B.DAT
printf 'DIR 0 APP\r\nCOPY DISK1 A.DAT\r\nCONTINUE DISK2 NEXT.TXT\r\n' > src/DISK1/INSTALL.TXT
printf 'COPY DISK2 B.DAT\r\n' > src/DISK2/NEXT.TXT
for n in 1 2; do
  make_image "imgs/DISK$n.IMG" 360 "DISK$n"
  for f in src/DISK$n/*; do put "imgs/DISK$n.IMG" "$f" "$(basename "$f")"; done
done
(cd imgs && zip -q ../set.zip DISK2.IMG DISK1.IMG && 7z a -bd ../set.7z DISK2.IMG DISK1.IMG >/dev/null &&
  lha -aq ../set.lzh DISK2.IMG DISK1.IMG) || exit 1
cp imgs/DISK1.IMG folder/disk_1.img && cp imgs/DISK2.IMG "folder/Disk 2.ima" || exit 1
(cd src && zip -qr ../folders.zip DISK2 DISK1) || exit 1
for n in 1 2; do dsktrans -itype raw -otype imd imgs/DISK$n.IMG DISK$n.IMD >/dev/null 2>&1 || exit 1; done
zip -q imd.zip DISK1.IMD DISK2.IMD || exit 1
# TeleDisk: the first plain, the second compressed, both read back by libdsk.
"$TD0_WRITE" imgs/DISK1.IMG 40 2 9 DISK1.TD0 && "$TD0_WRITE" --advanced imgs/DISK2.IMG 40 2 9 DISK2.TD0 || exit 1
for n in 1 2; do
  dsktrans -itype tele -otype raw DISK$n.TD0 back.img >/dev/null 2>&1 && cmp -s back.img imgs/DISK$n.IMG || exit 1
done
rm back.img
rm -r imgs
