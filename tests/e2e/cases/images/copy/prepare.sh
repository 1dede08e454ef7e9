# Images that COPY and SCOPY read from: a 1.44M disk with a subdirectory, a
# packed file and a long file name; a FAT16 volume of 16 MiB; one disk of
# each floppy format. The host originals stay in src/ for check.sh.
. "$CASE/../lib.sh"
need_image_tools
mkdir -p c/APP/SUB src/SUB || exit 1
printf 'root file\r\n' > src/ROOT.TXT
printf 'in a subdirectory\r\n' > src/SUB/README.TXT
head -c 20000 /dev/urandom > src/PACKED.DAT
head -c 300000 /dev/urandom > src/FLOPPY.BIN
head -c 700000 /dev/urandom > src/BIG.BIN
printf 'long name\r\n' > src/LONGFI~1.TXT
"$DOSINST_PACK" -o PACKED.PAK src/PACKED.DAT || exit 1

make_image disk.img 1440 DISK1
mmd -i disk.img ::SUB || exit 1
put disk.img src/ROOT.TXT ROOT.TXT
put disk.img src/SUB/README.TXT SUB/README.TXT
put disk.img PACKED.PAK PACKED.PAK
# A long name, found only by its short name.
MTOOLS_NO_VFAT= mcopy -i disk.img src/LONGFI~1.TXT "::Long File Name.txt" || exit 1
MTOOLS_NO_VFAT= mdir -i disk.img :: | grep -q "^LONGFI~1 TXT .* Long File Name.txt$" || exit 1
rm PACKED.PAK
put_text disk.img INSTALL.TXT 'DIR 0 APP
COPY DISK1 ROOT.TXT
COPY DISK1 sub\readme.txt
SCOPY DISK1 PACKED.PAK PACKED.DAT
COPY DISK1 longfi~1.txt
'
rm -f fat16.img && mkfs.fat -C -F 16 -n DISK1 fat16.img 16384 >/dev/null || exit 1
mdir -i fat16.img :: | grep -q . || exit 1
put fat16.img src/BIG.BIN BIG.BIN
put_text fat16.img INSTALL.TXT 'DIR 0 APP
COPY DISK1 BIG.BIN
'
for kib in 360 720 1440 2880; do
  make_image "f$kib.img" $kib DISK1
  put "f$kib.img" src/FLOPPY.BIN FLOPPY.BIN
  put_text "f$kib.img" INSTALL.TXT 'DIR 0 APP
COPY DISK1 FLOPPY.BIN
'
done
record_sums
