# Drive C: and the disk D1, a link to C:, and a folder outside both; a set
# folder, the same set in a zip and a disk image, with copies to compare.
mkdir -p c/sub d1 outside set/DISK1 || exit 1
printf 'DIR 0 APP\n' > d1/install.txt
ln -s c to-c || exit 1
printf 'DIR 0 APP\n' > set/DISK1/install.txt
(cd set && zip -qr ../set.zip DISK1) || exit 1
mkfs.fat -C d.img 360 > /dev/null || exit 1
cp set.zip set.zip.orig && cp d.img d.img.orig
