# The demo set (tests/e2e/cases/demo) installed into a FAT16 partition, its
# DOS programs started in DOSBox on the image, with a log for the undo.
. "$CASE/../lib.sh"
command -v dosbox >/dev/null 2>&1 && [ -d "$DOS_PROGRAMS/demo" ] || exit 77
cp -R "$DOS_PROGRAMS/demo" disks && mkdir home tmp || exit 1
ln -s "$(command -v dosbox)" dosbox || exit 1
hd_image hd.img 24 'label: dos\nstart=2048, size=45056, type=6\n'
format_at hd.img 2048 45056 16
printf '@ECHO OFF\r\nPATH C:\\DOS\r\n' > AUTOEXEC.BAT && mcopy -i hd.img@@1M AUTOEXEC.BAT :: && rm AUTOEXEC.BAT
