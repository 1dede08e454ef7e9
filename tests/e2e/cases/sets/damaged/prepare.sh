# Damaged sets, each of a good 360K disk whose script would copy A.DAT:
# a zip member that fails its CRC, a cut zip, tar members with '..' and an
# absolute path, a zip holding a link, an ImageDisk track record out of
# range, a compressed TeleDisk image whose stream does not decode.
. "$CASE/../lib.sh"
need_tools zip tar dsktrans
mkdir -p c/APP sub || exit 1
seq 1 8000 > A.DAT
make_image DISK1.IMG 360 DISK1
put DISK1.IMG A.DAT A.DAT
put_text DISK1.IMG INSTALL.TXT 'DIR 0 APP
COPY DISK1 A.DAT
'
cp DISK1.IMG DISK2.IMG
printf 'DIR 0 APP\r\nCOPY DISK1 A.DAT\r\n' > INSTALL.TXT
# Members of known bytes, so that libarchive's messages are known. Stored,
# so that a byte of A.DAT is at a known place: the local header (30 bytes)
# and the name (5) come first.
zip -q0 crc.zip A.DAT INSTALL.TXT || exit 1
printf 'X' | dd of=crc.zip bs=1 seek=1035 conv=notrunc 2>/dev/null || exit 1
zip -q cut.zip A.DAT INSTALL.TXT && head -c 2000 cut.zip > truncated.zip && rm cut.zip || exit 1
(cd sub && tar -cPf ../dotdot.tar ../DISK1.IMG) || exit 1
tar -cPf absolute.tar "$PWD/DISK1.IMG" 2>/dev/null || exit 1
ln -s DISK1.IMG LINK.IMG && zip -qy link.zip DISK1.IMG LINK.IMG && rm LINK.IMG || exit 1
dsktrans -itype raw -otype imd DISK1.IMG range.imd >/dev/null 2>&1 || exit 1
# The first track record's mode, after the header text and its 0x1A: 9.
at=$(head -c 200 range.imd | od -An -v -tx1 | tr -s ' ' '\n' | grep -v '^$' | grep -n '^1a$' | head -1 | cut -d: -f1)
printf '\011' | dd of=range.imd bs=1 seek="$at" conv=notrunc 2>/dev/null || exit 1
zip -q range.zip range.imd || exit 1
"$TD0_WRITE" --advanced DISK1.IMG 40 2 9 bad.td0 || exit 1
# Past the 12-byte header, the compressed stream turned to noise.
openssl enc -aes-128-ctr -K 0 -iv 0 -nosalt </dev/zero 2>/dev/null | head -c 3000 | dd of=bad.td0 bs=1 seek=40 conv=notrunc 2>/dev/null || exit 1
rm A.DAT INSTALL.TXT DISK2.IMG
rmdir sub
