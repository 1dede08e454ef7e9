# The source disk, and the three images, each with a directory APPLICAT
# holding a file to append to, one to delete and one with a long name.
. "$CASE/../lib.sh"
make_images
mkdir disk src || exit 1
printf 'new file\r\n' > disk/NEW.TXT
printf 'appended\r\n' > disk/LOW.TXT
printf 'a long source name\r\n' > disk/LONGSOURCENAME.TEXT
printf 'replaces the long-named file\r\n' > disk/LONGRE~1.TXT
head -c 5000 /dev/urandom > disk/BIG.1
head -c 7000 /dev/urandom > disk/BIG.2
head -c 30000 /dev/urandom > src/PACKED.DAT
"$DOSINST_PACK" -o disk/PACKED.PAK src/PACKED.DAT || exit 1
printf 'SET 0 APP @ unused\r\nSET 0 SUB @\\SUBDIRECTORY unused\r\nDIR 0 APP\r\nCOPY DISK1 NEW.TXT\r\nCOPY DISK1 LOW.TXT a\r\nCOPY DISK1 LONGSOURCENAME.TEXT\r\nCOPY DISK1 LONGRE~1.TXT\r\nSCOPY DISK1 PACKED.PAK PACKED.DAT\r\nXCOPY BIG.DAT\r\nDISK1 BIG.1\r\nDISK1 BIG.2\r\nEND\r\nDELETE OLD.DAT\r\nDIR 0 SUB\r\nCOPY DISK1 NEW.TXT\r\n' > disk/install.txt
printf 'before\r\n' > LOW.TXT
printf 'old\r\n' > OLD.DAT
printf 'long name\r\n' > long.txt
for image in fat12.img@@$FAT12_AT fat16.img@@$FAT16_AT fat32.img@@$FAT32_AT; do
  mmd -i "$image" ::APPLICAT && mcopy -i "$image" LOW.TXT OLD.DAT ::APPLICAT/ &&
    mcopy -i "$image" long.txt "::APPLICAT/Long Readme.txt" || exit 1
  MTOOLS_NO_VFAT= mdir -i "$image" ::APPLICAT | grep -q "^LONGRE~1 TXT .* Long Readme.txt$" || exit 1
done
rm LOW.TXT OLD.DAT long.txt
