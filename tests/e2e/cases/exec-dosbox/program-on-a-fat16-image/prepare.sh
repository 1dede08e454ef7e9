# A FAT16 volume of 16 MiB labelled INSTALLDISK, too large for DOSBox to mount
# as a floppy: its programs run from a copy of its files, a folder with the
# image's label.
. "$CASE/../common.sh"
. "$CASE/../../images/lib.sh"
need_image_tools
mkdir disk || exit 1
needs TAIL.COM LABEL.COM
rm -f disk.img && mkfs.fat -C -F 16 -n INSTALLDISK disk.img 16384 >/dev/null || exit 1
mmd -i disk.img ::BIN || exit 1
put disk.img disk/TAIL.COM BIN/TAIL.COM
put disk.img disk/LABEL.COM LABEL.COM
put_text disk.img INSTALL.TXT 'EXECUTE INSTALLD.ISK label
EXECUTE INSTALLD.ISK bin\tail from sixteen MiB
DIR 0 STOP
'
rm -r disk
record_sums
