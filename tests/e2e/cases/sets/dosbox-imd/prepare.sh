# TAIL.COM in a subdirectory of an ImageDisk image, which DOSBox cannot
# mount: the disk is lent to DOSBox as a folder of its files, with the
# image's label, and RUN finds the program there.
. "$CASE/../../exec-dosbox/common.sh"
. "$CASE/../lib.sh"
need_tools dsktrans
mkdir disk || exit 1
needs TAIL.COM
make_image disk.img 1440 DISK1
mmd -i disk.img ::BIN || exit 1
put disk.img disk/TAIL.COM BIN/TAIL.COM
put_text disk.img INSTALL.TXT 'SET 0 APP C:\APP Where? [%s] 
RUN DISK1 bin\tail from the image 100% @x #app
DIR 0 STOP
'
dsktrans -itype raw -otype imd disk.img disk.imd >/dev/null 2>&1 || exit 1
rm -r disk disk.img
sha256sum disk.imd > .sums || exit 1
