# A FAT16 and a FAT32 partition, each with a directory APP; the script
# copies README.TXT there and has DOSBox's TYPE write it into TYPED.TXT.
. "$CASE/../lib.sh"
command -v dosbox >/dev/null 2>&1 || exit 77
mkdir disk home tmp && ln -s "$(command -v dosbox)" dosbox || exit 1
printf 'DIR 0 APP\r\nCOPY DISK1 README.TXT\r\nRUN DISK1 type @README.TXT > @TYPED.TXT\r\n' > disk/install.txt
printf 'typed in DOSBox\r\n' > disk/README.TXT
hd_image fat16.img 24 'label: dos\nstart=2048, size=45056, type=6\n'
format_at fat16.img 2048 45056 16
hd_image fat32.img 48 'label: dos\nstart=2048, size=83968, type=c\n'
format_at fat32.img 2048 83968 32
mmd -i fat16.img@@1M ::APP && mmd -i fat32.img@@1M ::APP
