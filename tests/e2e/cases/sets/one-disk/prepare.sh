# The files of one disk, with a folder and a long name, in a zip (under a
# top folder, which is the disk's root), a tar.xz and an ISO 9660 image
# whose volume identifier is the label.
. "$CASE/../lib.sh"
need_tools zip tar xz genisoimage
mkdir -p c/APP/SUB src/GAME/SUB || exit 1
head -c 40000 /dev/urandom > src/GAME/A.DAT
head -c 5000 /dev/urandom > src/GAME/SUB/LONGNAMED.DAT
printf 'DIR 0 APP\r\nCOPY DISK1 A.DAT\r\nCOPY DISK1 SUB\\LONGNAMED.DAT\r\n' > src/GAME/INSTALL.TXT
(cd src && zip -qr ../game.zip GAME && tar -cJf ../game.tar.xz -C GAME .) || exit 1
genisoimage -quiet -V DISK1 -o game.iso src/GAME 2>/dev/null || exit 1
