# A file whose long name is LongFileName.txt and whose short name is
# LONGFI~1.TXT: the long name is no DOS name of it, so COPY does not find it.
. "$CASE/../lib.sh"
need_image_tools
mkdir -p c/APP || exit 1
make_image disk.img 1440 DISK1
printf 'long name\r\n' > .long.tmp
MTOOLS_NO_VFAT= mcopy -i disk.img .long.tmp ::LongFileName.txt || exit 1
rm .long.tmp
MTOOLS_NO_VFAT= mdir -i disk.img :: | grep -q "^LONGFI~1 TXT .* LongFileName.txt$" || exit 1
put_text disk.img INSTALL.TXT 'DIR 0 APP
COPY DISK1 LongFileName.txt
'
record_sums
