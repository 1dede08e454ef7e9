# Damaged copies of a good 1.44M image whose DATA.BIN fills clusters 2 to 5
# (one 512-byte sector each; the FAT begins at byte 512).
. "$CASE/../lib.sh"
need_image_tools
mkdir -p c/APP || exit 1
head -c 2000 /dev/urandom > DATA.BIN
make_image good.img 1440 DISK1
put good.img DATA.BIN DATA.BIN
put_text good.img INSTALL.TXT 'DIR 0 APP
COPY DISK1 DATA.BIN
'
rm DATA.BIN
# The chain as mkfs.fat and mcopy lay it out: 2, 3, 4, 5, end.
[ "$(od -An -tx1 -j515 -N6 good.img | tr -d " ")" = "03400005f0ff" ] || exit 1
# patch IMAGE OFFSET OCTAL-BYTES: writes the bytes at OFFSET.
patch() { cp good.img "$1" && printf "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc 2>/dev/null || exit 1; }
patch loop.img 518 '\002'           # cluster 4 leads back to 2
patch range.img 518 '\000\377'      # cluster 4 leads to cluster 0xF00, past the volume
patch short.img 516 '\360\377'      # cluster 3 ends the chain: 1024 of 2000 bytes
patch nospc.img 13 '\000'           # zero sectors per cluster
head -c 100000 good.img > truncated.img
head -c 1474560 /dev/urandom > random.img
# The sector size field fixed so that the message is known: 0x174C = 5964.
printf '\114\027' | dd of=random.img bs=1 seek=11 conv=notrunc 2>/dev/null || exit 1
rm good.img
record_sums
